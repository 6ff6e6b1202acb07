' Subs and Functions: parameters, locals that hide globals, the result
' variable, recursion through a call statement, and calls whose result is
' dropped.

Dim total = 100

Sub Show(ByVal label, ByVal value)
    print(label & ": " & cstr(value))
End Sub

Function AddUp(ByVal n)
    Dim total = 0
    While n > 0
        total += n
        n--
    Wend
    AddUp = total
End Function

' A Sub may call itself: it multiplies a global product down to 1.
Dim product
Sub MultiplyDown(ByVal n)
    If n > 1 Then
        product = product * n
        MultiplyDown(n - 1)
    End If
End Sub

Function Factorial(ByVal n)
    product = 1
    MultiplyDown(n)
    Factorial = product
End Function

Function Greeting(ByVal who)
    Greeting = "Hello, " & who
    If who = "" Then Greeting = "Hello, nobody"
End Function

Show("AddUp(10)", AddUp(10))
Show("global total", total)
Show("Factorial(10)", Factorial(10))
Show("Factorial(12)", Factorial(12))
print(Greeting("Ada"))
print(Greeting(""))
AddUp(5)
Show("nested", AddUp(AddUp(3)))
