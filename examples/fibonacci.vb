' Fibonacci numbers, once by recursion and once with a loop.
'
' Inside a Function its own name stands for its result, so a procedure recurses
' through a call statement: FibInto adds Fib(n) to a global total.

Dim fibTotal

Sub FibInto(ByVal n)
    If n < 2 Then
        fibTotal += n
    Else
        FibInto(n - 1)
        FibInto(n - 2)
    End If
End Sub

Function Fib(ByVal n)
    fibTotal = 0
    FibInto(n)
    Fib = fibTotal
End Function

Function FibLoop(ByVal n)
    Dim a = 0, b = 1, i = 0, t
    While i < n
        t = a + b
        a = b
        b = t
        i++
    Wend
    FibLoop = a
End Function

Dim k = 0
While k <= 15
    print("Fib(" & cstr(k) & ") = " & cstr(Fib(k)))
    k += 5
Wend
print("FibLoop(40) = " & cstr(FibLoop(40)))
print("FibLoop(46) = " & cstr(FibLoop(46)))
