' Lesson 8: a run-time error inside a procedure.
Function Half(ByVal n)
    Half = n / 2
End Function
Dim a = "ten"
print(Half(4))
print(Half(a))
