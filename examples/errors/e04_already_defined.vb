' Error 4: names are not case-sensitive, so Total is total again.
Dim total
Dim Total
