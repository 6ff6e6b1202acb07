Dim n = 100
print(n * (n + 1) \ 2)
