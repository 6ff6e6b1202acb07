' Error 1: a constant cannot be assigned.
Const Limit = 10
Limit = 20
