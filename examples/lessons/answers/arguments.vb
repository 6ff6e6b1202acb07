Function Area(ByVal w, ByVal h)
    Area = w * h
End Function
print(Area(3, 4))
