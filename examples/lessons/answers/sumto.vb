Dim total
Sub SumTo(ByVal n)
    If n <= 0 Then
        total = 0
    Else
        SumTo(n - 1)
        total = total + n
    End If
End Sub
Dim k
k = clng(inputbox("Up to?"))
SumTo(k)
print(total)
