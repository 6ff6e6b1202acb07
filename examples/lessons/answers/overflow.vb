Sub Forever()
    Forever()
End Sub
print("start")
Forever()
