Dim a = 1, b = 0
print(a / 2)
print(a / b)
