Dim i
i = clng(inputbox("From?"))
While i > 0
    print(i)
    i = i - 1
Wend
print("Go!")
