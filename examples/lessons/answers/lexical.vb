Dim cost = 3
print(cost)
