Dim product = 1
Sub Down(ByVal n)
    If n > 1 Then
        product = product * n
        Down(n - 1)
    End If
End Sub
Function Fact(ByVal n)
    product = 1
    Down(n)
    Fact = product
End Function
Sub Forever(ByVal n)
    Forever(n + 1)
End Sub
print(Fact(10))
Forever(0)
