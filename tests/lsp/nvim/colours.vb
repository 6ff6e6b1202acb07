' a comment with "quotes"
Dim total = &HFF
Sub Show(ByVal s)
    print("it's " & s) Rem done
End Sub
If Not total < 1.5E3 Then Show("x")
