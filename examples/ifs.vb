' If, ElseIf and Else in block and single-line form, and End.

Sub Classify(ByVal n)
    If n < 0 Then
        print(cstr(n) & " is negative")
    ElseIf n = 0 Then
        print("zero")
    ElseIf n < 10 Then
        print(cstr(n) & " has one digit")
    Else
        print(cstr(n) & " has more digits")
    End If
End Sub

Dim i
i = -1
While i <= 11
    Classify(i)
    i += 4
Wend

If i > 100 Then print("big") Else print("small")
If i = 15 Then print("fifteen")
If False Then
End If
print("stopping here")
End
print("never printed")
