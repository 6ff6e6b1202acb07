' Error 8: a Sub gives no value to use in an expression.
Sub Greet()
    print("hi")
End Sub
Dim x
x = Greet()
