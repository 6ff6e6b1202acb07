' Lesson 5: one statement, i = i + 1, as cells.
Dim i = 5
i = i + 1
print(i)
