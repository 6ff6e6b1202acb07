Function Half(ByVal n)
    Half = n / 2
End Function
Dim a = 10
print(Half(4))
print(Half(a))
