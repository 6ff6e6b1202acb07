Function Square(ByVal n)
    Square = n * n
End Function
Dim x
x = clng(inputbox("Number?"))
print(Square(x))
