' Only the first error of a program is reported.
print(missing)
Const c
Dim print
