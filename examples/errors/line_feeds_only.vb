' Lines ended by line feeds alone still count as lines.
Dim s = "text"
print(s)
print(s + 1)
