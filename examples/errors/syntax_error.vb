' An operator without its right operand.
Dim a = 1
print(a +)
