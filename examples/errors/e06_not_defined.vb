' Error 6: every name must be declared before it is used.
Dim counter = 1
print(countr)
