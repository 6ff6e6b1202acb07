' Lesson 6: a call becomes a frame.
Function Twice(ByVal n)
    Twice = n * 2
End Function
Dim a = 21
a = Twice(a)
print(a)
