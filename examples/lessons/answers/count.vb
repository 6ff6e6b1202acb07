Dim i = 1
While i <= 5
    print(i)
    i = i + 1
Wend
