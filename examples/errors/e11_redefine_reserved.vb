' Error 11: the built-ins' names cannot be declared again.
Dim print = 1
