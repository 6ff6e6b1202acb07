Dim i = 0, s = ""
While i < 5
    If i = 0 Then
        s = s & "zero"
    ElseIf i Mod 2 = 0 Then
        s = s & "even"
    Else
        s = s & "odd"
    End If
    If i > 3 Then print(s) Else i++
    i++
Wend
If Not (i <> 6) Xor False Then End
print("unreached")
