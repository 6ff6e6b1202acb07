' Error 7: a variable cannot be called.
Dim value = 3
value(1)
