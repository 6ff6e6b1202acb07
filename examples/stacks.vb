' nbx run --stacks lists both machine stacks after the run.
Dim a = 1, b = "two"
Const c = True
Function Twice(ByVal n)
    Twice = n + n
End Function
a = Twice(21)
print(a)
