Sub Down(ByVal n)
    print(n)
    If n > 1 Then
        Down(n - 1)
    End If
End Sub
Down(3)
