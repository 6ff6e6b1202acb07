' A character that no word of the language starts with.
Dim price = 5
print(price $ 2)
