Dim total = 10
total = total + 2 ' add two
