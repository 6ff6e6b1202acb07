#!/usr/bin/env python3
"""Writes the generated grammars that the table builder is timed on, in nbxgram's notation
(.grm) and, from the same rule list, as a GNU Bison input (.y) with the same rules in the
same order, so that both tools build the same LALR(1) automaton.

    gen_grammar.py levels N OUT.grm [OUT.y]   N operator levels:
        <E0> ::= <E0> '+0' <E1> | <E1>;  ...;  <EN> ::= Id | '(' <E0> ')';
    gen_grammar.py sql OUT.grm [OUT.y]        a grammar of the size and shape of a SQL
        dialect's: about 1,000 rules, 30 statements with four optional clauses each and comma lists,
        shared clauses, and an expression of 12 levels with calls, CASE and subqueries.

Both grammars are LALR(1) without conflicts.
"""

import sys


class Grammar:
    def __init__(self):
        self.rules = []          # (lhs, [symbols]); a symbol is ('t', text) or ('n', name)
        self.terminals = []      # quoted literal texts, in order of first use

    def rule(self, lhs, *rhs):
        symbols = []
        for s in rhs:
            if len(s) > 2 and s[0] == '<' and s[-1] == '>' and s[1].isalpha():
                symbols.append(('n', s[1:-1]))
            else:
                if s not in self.terminals and s not in ('Id', 'Num', 'Str'):
                    self.terminals.append(s)
                symbols.append(('t', s))
        self.rules.append((lhs[1:-1], symbols))


def levels(n):
    g = Grammar()
    for i in range(n):
        g.rule(f'<E{i}>', f'<E{i}>', f'+{i}', f'<E{i + 1}>')
        g.rule(f'<E{i}>', f'<E{i + 1}>')
    g.rule(f'<E{n}>', 'Id')
    g.rule(f'<E{n}>', '(', '<E0>', ')')
    return g


def sql():
    g = Grammar()
    statements = 30
    g.rule('<Script>', '<Script>', '<Stmt>', ';')
    g.rule('<Script>', '<Stmt>', ';')
    for k in range(statements):
        g.rule('<Stmt>', f'<S{k}>')

    # Clauses shared by several statements, as WHERE, ORDER BY and LIMIT are.
    shared = ['WHERE', 'ORDERBY', 'LIMIT', 'RETURNING']
    g.rule('<Where>', 'WHERE', '<Expr>')
    g.rule('<OptWhere>', '<Where>')
    g.rule('<OptWhere>')
    g.rule('<OrderBy>', 'ORDERBY', '<SortList>')
    g.rule('<SortList>', '<SortList>', ',', '<SortItem>')
    g.rule('<SortList>', '<SortItem>')
    g.rule('<SortItem>', '<Expr>', '<OptDir>')
    g.rule('<OptDir>', 'ASC')
    g.rule('<OptDir>', 'DESC')
    g.rule('<OptDir>')
    g.rule('<OptOrderBy>', '<OrderBy>')
    g.rule('<OptOrderBy>')
    g.rule('<OptLimit>', 'LIMIT', '<Expr>')
    g.rule('<OptLimit>', 'LIMIT', '<Expr>', 'OFFSET', '<Expr>')
    g.rule('<OptLimit>')
    g.rule('<OptReturning>', 'RETURNING', '<ExprList>')
    g.rule('<OptReturning>')
    g.rule('<ExprList>', '<ExprList>', ',', '<Expr>')
    g.rule('<ExprList>', '<Expr>')
    g.rule('<Name>', 'Id')
    g.rule('<Name>', 'Id', '.', 'Id')
    g.rule('<Name>', 'Id', '.', 'Id', '.', 'Id')

    # Each statement: its keyword, a name, then four optional clauses of its own, each a
    # keyword and a comma list of items, then some of the shared clauses.
    clauses = 4
    for k in range(statements):
        body = [f'KW{k}', '<Name>']
        for j in range(clauses):
            c = f'C{k}_{j}'
            g.rule(f'<Opt{c}>', f'K{k}_{j}', f'<List{c}>')
            g.rule(f'<Opt{c}>')
            g.rule(f'<List{c}>', f'<List{c}>', ',', f'<Item{c}>')
            g.rule(f'<List{c}>', f'<Item{c}>')
            g.rule(f'<Item{c}>', '<Expr>')
            g.rule(f'<Item{c}>', '<Expr>', 'AS', 'Id')
            g.rule(f'<Item{c}>', 'Id', ':=', '<Expr>')
            if j % 2 == 1:
                g.rule(f'<Item{c}>', '[', f'<List{c}>', ']', f'K{k}_{j}x')
            body.append(f'<Opt{c}>')
        body += ['<OptWhere>', '<OptOrderBy>', '<OptLimit>']
        if k % 3 == 0:
            body.append('<OptReturning>')
        g.rule(f'<S{k}>', *body)

    # A query, usable as a subquery in expressions.
    g.rule('<Select>', 'SELECT', '<OptDistinct>', '<SelectList>', '<OptFrom>', '<OptWhere>',
           '<OptGroupBy>', '<OptHaving>', '<OptOrderBy>', '<OptLimit>')
    g.rule('<OptDistinct>', 'DISTINCT')
    g.rule('<OptDistinct>', 'ALL')
    g.rule('<OptDistinct>')
    g.rule('<SelectList>', '<SelectList>', ',', '<SelectItem>')
    g.rule('<SelectList>', '<SelectItem>')
    g.rule('<SelectItem>', '*')
    g.rule('<SelectItem>', '<Expr>')
    g.rule('<SelectItem>', '<Expr>', 'AS', 'Id')
    g.rule('<OptFrom>', 'FROM', '<FromList>')
    g.rule('<OptFrom>')
    g.rule('<FromList>', '<FromList>', ',', '<TableRef>')
    g.rule('<FromList>', '<TableRef>')
    g.rule('<TableRef>', '<Name>', '<OptAlias>')
    g.rule('<TableRef>', '(', '<Select>', ')', '<OptAlias>')
    g.rule('<TableRef>', '<TableRef>', '<JoinKind>', 'JOIN', '<TableRef>', 'ON', '<Expr>')
    g.rule('<OptAlias>', 'AS', 'Id')
    g.rule('<OptAlias>')
    for kind in ['INNER', 'LEFT', 'RIGHT', 'FULL', 'CROSS']:
        g.rule('<JoinKind>', kind)
    g.rule('<JoinKind>')
    g.rule('<OptGroupBy>', 'GROUPBY', '<ExprList>')
    g.rule('<OptGroupBy>')
    g.rule('<OptHaving>', 'HAVING', '<Expr>')
    g.rule('<OptHaving>')
    g.rule('<Stmt>', '<Select>')

    # The expression: 12 levels, loosest first.
    ops = [['OR'], ['AND'], None, ['=', '<>', '<', '>', '<=', '>='], ['LIKE'], ['||'],
           ['+', '-'], ['*', '/', '%'], ['^'], ['&', '|'], ['<<', '>>'], ['COLLATE']]
    g.rule('<Expr>', '<L0>')
    for i, level in enumerate(ops):
        here, below = f'<L{i}>', f'<L{i + 1}>'
        if level is None:  # a prefix operator
            g.rule(here, 'NOT', here)
        else:
            for op in level:
                g.rule(here, here, op, below)
        g.rule(here, below)
    last = f'<L{len(ops)}>'
    g.rule(last, '-', last)
    g.rule(last, '<Primary>')
    g.rule('<Primary>', '<Name>')
    g.rule('<Primary>', 'Num')
    g.rule('<Primary>', 'Str')
    g.rule('<Primary>', 'NULL')
    g.rule('<Primary>', '(', '<Expr>', ')')
    g.rule('<Primary>', '(', '<Select>', ')')
    g.rule('<Primary>', 'EXISTS', '(', '<Select>', ')')
    g.rule('<Primary>', 'Id', '(', ')')
    g.rule('<Primary>', 'Id', '(', '<ExprList>', ')')
    g.rule('<Primary>', 'Id', '(', '*', ')')
    g.rule('<Primary>', 'CASE', '<WhenList>', '<OptElse>', 'END')
    g.rule('<Primary>', 'CASE', '<Expr>', '<WhenList>', '<OptElse>', 'END')
    g.rule('<Primary>', 'CAST', '(', '<Expr>', 'AS', '<TypeName>', ')')
    g.rule('<WhenList>', '<WhenList>', 'WHEN', '<Expr>', 'THEN', '<Expr>')
    g.rule('<WhenList>', 'WHEN', '<Expr>', 'THEN', '<Expr>')
    g.rule('<OptElse>', 'ELSE', '<Expr>')
    g.rule('<OptElse>')
    for t in ['INT', 'TEXT', 'REAL', 'BLOB']:
        g.rule('<TypeName>', t)
    g.rule('<TypeName>', 'Id', '(', 'Num', ')')
    return g


def nbx_literal(text):
    return "'" + text.replace("'", "''") + "'"


def write_grm(g, path):
    used = {name for _, rhs in g.rules for kind, name in rhs if kind == 't'}
    out = ['%name "Generated"; %start <' + g.rules[0][0] + '>;']
    out += [definition for name, definition in [
        ('Id', 'token Id = {letter} {alnum}*;'),
        ('Num', 'token Num = {digit}+;'),
        ('Str', 'token Str = \'"\' ({printable} - ["])* \'"\';')] if name in used]
    out.append("whitespace Blank = ' '+;")
    for lhs, rhs in g.rules:
        text = ' '.join(f'<{name}>' if kind == 'n' else (name if name in ('Id', 'Num', 'Str') else nbx_literal(name))
                        for kind, name in rhs)
        out.append(f'<{lhs}> ::= {text};')
    with open(path, 'w') as f:
        f.write('\n'.join(out) + '\n')


def write_y(g, path):
    names = {'Id': 'ID', 'Num': 'NUM', 'Str': 'STR'}
    for i, t in enumerate(g.terminals):
        names[t] = f'T{i}'
    used = {name for _, rhs in g.rules for kind, name in rhs if kind == 't'}
    out = ['%token ' + names[t] for t in ('Id', 'Num', 'Str') if t in used]
    out += [f'%token {names[t]}' for t in g.terminals]
    out += ['%start ' + g.rules[0][0].lower(), '%%']
    for lhs, rhs in g.rules:
        text = ' '.join(name.lower() if kind == 'n' else names[name] for kind, name in rhs)
        out.append(f'{lhs.lower()}: {text if text else "%empty"};')
    out.append('%%')
    with open(path, 'w') as f:
        f.write('\n'.join(out) + '\n')


def main(argv):
    if len(argv) >= 4 and argv[1] == 'levels':
        g, files = levels(int(argv[2])), argv[3:]
    elif len(argv) >= 3 and argv[1] == 'sql':
        g, files = sql(), argv[2:]
    else:
        sys.stderr.write(__doc__)
        return 2
    write_grm(g, files[0])
    if len(files) > 1:
        write_y(g, files[1])
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
