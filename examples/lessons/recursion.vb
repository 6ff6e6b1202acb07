' Lesson 7: a recursion, one frame per call in progress.
Dim result
Sub Fact(ByVal n)
    If n <= 1 Then
        result = 1
    Else
        Fact(n - 1)
        result = result * n
    End If
End Sub
Fact(3)
print(result)
