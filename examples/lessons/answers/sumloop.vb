Dim total = 0, i = 1, k
k = clng(inputbox("Up to?"))
While i <= k
    total = total + i
    i = i + 1
Wend
print(total)
