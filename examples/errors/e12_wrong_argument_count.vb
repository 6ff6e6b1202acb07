' Error 12: a call passes exactly as many arguments as there are parameters.
Function Area(ByVal w, ByVal h)
    Area = w * h
End Function
print(Area(3))
