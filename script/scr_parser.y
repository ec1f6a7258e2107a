%{
// Script parser: an LALR(1) grammar that builds the parse tree of one file
// in one pass. Names are lowered as their productions reduce; strings keep
// their case. There is no error recovery: the first error ends the parse.
#include "script/scr_compiler_local.h"

#include <string.h>

#define YYINITDEPTH SCR_PARSER_STACK_INITIAL
#define YYMAXDEPTH SCR_PARSER_STACK_MAX
// The stack grows on the parse's own frame, so that a compile error that
// unwinds past the parser leaves nothing behind.
#define YYSTACK_USE_ALLOCA 1

int scr_parseInst;

namespace
{
ScrParseRoot *scr_parseResult;
int scr_precacheCount;

int scr_yylex();

void scr_yyerror(const char *)
{
    if (scr_lastToken == 0)
        Scr_CompileError(scr_parseInst, scr_lastTokenPos, "unexpected end of file found");
    else if (scr_lastToken != 257)
        Scr_CompileError(scr_parseInst, scr_lastTokenPos, "bad syntax");
}

// The scanner already interned names lowered.
ScrSlot Lower(uint32_t id)
{
    return id;
}

ScrSlot S(const void *p)
{
    return Scr_SlotOf(p);
}

ScrSlot P(int pos)
{
    return (ScrSlot)pos;
}
} // namespace
%}

%code requires {
#include <stdint.h>
// Every grammar symbol's value: a node, string id, int or float bits, and
// the source position of its first byte.
struct ScrParseValue
{
    uint32_t value;
    int pos;
};
}

%code {
namespace
{
// Blanks and comments move the position counter but are no tokens: the
// last token's position changes only when the scanner hands one over.
int scr_yylex()
{
    scr_lastToken = Scr_ScannerLex();
    if (scr_lastToken != 0)
        scr_lastTokenPos = scr_yylval.pos;
    return scr_lastToken;
}
} // namespace
}

%define api.prefix {scr_yy}
%define api.value.type {struct ScrParseValue}
%define parse.error simple

%token BAD_TOKEN 257
%token NAME 258 STRING 259 ISTRING 260
%token LBRACE 261 RBRACE 262 LPAREN 263 RPAREN 264 LBRACKET 265 RBRACKET 266
%token OR 267 AND 268 BITOR 269 BITXOR 270 BITAND 271 EQ 272 NE 273 LT 274 GT 275 LE 276 GE 277
%token SHL 278 SHR 279 PLUS 280 MINUS 281 MUL 282 DIV 283 MOD 284 NOT 285 COMPLEMENT 286
%token INTEGER 287 FLOAT 288
%token DOT 289 COMMA 290 COLON 291 SEMICOLON 292 ASSIGN 293 QMARK 294
%token RETURN 295 WAIT 296 THREAD 297 UNDEFINED 298 SELF 299 LEVEL 300 GAME 301 ANIM 302
%token IF 303 ELSE 304 WHILE 305 FOR 306
%token INC 307 DEC 308 OR_EQ 309 XOR_EQ 310 AND_EQ 311 SHL_EQ 312 SHR_EQ 313 PLUS_EQ 314
%token MINUS_EQ 315 MUL_EQ 316 DIV_EQ 317 MOD_EQ 318
%token SIZE 319 USING_ANIMTREE 320 ANIMTREE 321 INCLUDE 322 DOUBLE_COLON 323 FILENAME 324
%token WAITTILL 325 WAITTILLMATCH 326 WAITTILLFRAMEEND 327 NOTIFY 328 SWITCH 329 CASE 330
%token DEFAULT 331 BREAK 332 CONTINUE 333 ENDON 334 FALSE 335 TRUE 336
%token BREAKPOINT 337 PROF_BEGIN 338 PROF_END 339 DEV_BEGIN 340 DEV_END 341 DOLLAR 342 BREAKON 343

%precedence THEN
%precedence ELSE
%left OR
%left AND
%left BITOR
%left BITXOR
%left BITAND
%left EQ NE
%left LT GT LE GE
%left SHL SHR
%left PLUS MINUS
%left MUL DIV MOD
%precedence NOT COMPLEMENT

%start root

%%

root
    : PLUS include_list definition_list
        {
            scr_parseResult->includes = Scr_NodeOf($2.value);
            scr_parseResult->definitions = Scr_NodeOf($3.value);
        }
    ;

include_list
    : %empty                          { $$.value = S(Scr_NewList()); $$.pos = -1; }
    | include_list include SEMICOLON  { Scr_AppendList(Scr_NodeOf($1.value), $2.value); $$ = $1; }
    ;

include
    : INCLUDE filepath
        { ++scr_precacheCount; $$.value = S(Scr_Node2(NODE_INCLUDE, $2.value, P($1.pos))); $$.pos = $1.pos; }
    ;

filepath
    : NAME      { $$.value = Lower($1.value); $$.pos = $1.pos; }
    | FILENAME  { $$.value = Lower($1.value); $$.pos = $1.pos; }
    ;

definition_list
    : %empty                      { $$.value = S(Scr_NewList()); $$.pos = -1; }
    | definition_list definition  { Scr_AppendList(Scr_NodeOf($1.value), $2.value); $$ = $1; }
    ;

definition
    : NAME LPAREN parameter_list_opt RPAREN LBRACE statement_list RBRACE
        { $$.value = S(Scr_Node6(Lower($1.value), $3.value, $6.value, P($1.pos), P($7.pos), 0)); $$.pos = $1.pos; }
    | USING_ANIMTREE LPAREN STRING RPAREN SEMICOLON
        { $$.value = S(Scr_Node3(NODE_USING_ANIMTREE, $3.value, P($1.pos), P($3.pos))); $$.pos = $1.pos; }
    | DEV_BEGIN  { $$.value = S(Scr_Node1(NODE_BEGIN_DEVELOPER_THREAD, P($1.pos))); $$.pos = $1.pos; }
    | DEV_END    { $$.value = S(Scr_Node1(NODE_END_DEVELOPER_THREAD, P($1.pos))); $$.pos = $1.pos; }
    ;

parameter_list_opt
    : %empty          { $$.value = S(Scr_NewList()); $$.pos = -1; }
    | parameter_list  { $$ = $1; }
    ;

parameter_list
    : NAME
        {
            ScrSlot *list = Scr_NewList();
            Scr_AppendList(list, S(Scr_NewItem(Lower($1.value), $1.pos)));
            $$.value = S(list);
            $$.pos = $1.pos;
        }
    | parameter_list COMMA NAME
        { Scr_AppendList(Scr_NodeOf($1.value), S(Scr_NewItem(Lower($3.value), $3.pos))); $$ = $1; }
    ;

statement_list
    : %empty                         { $$.value = S(Scr_NewList()); $$.pos = -1; }
    | statement_list list_statement  { Scr_AppendList(Scr_NodeOf($1.value), $2.value); $$ = $1; }
    ;

list_statement
    : SEMICOLON  { $$.value = S(Scr_Node0(NODE_NOP)); $$.pos = $1.pos; }
    | CASE primitive_expression COLON
        { $$.value = S(Scr_Node3(NODE_CASE, $2.value, P($2.pos), 0)); $$.pos = $1.pos; }
    | DEFAULT COLON  { $$.value = S(Scr_Node2(NODE_DEFAULT, P($1.pos), 0)); $$.pos = $1.pos; }
    | statement      { $$ = $1; }
    ;

statement
    : simple_or_call_statement SEMICOLON  { $$ = $1; }
    | LBRACE statement_list RBRACE
        { $$.value = S(Scr_Node3(NODE_STATEMENT_LIST, $2.value, P($1.pos), P($3.pos))); $$.pos = $1.pos; }
    | IF LPAREN expression RPAREN statement %prec THEN
        { $$.value = S(Scr_Node4(NODE_IF, $3.value, $5.value, P($3.pos), 0)); $$.pos = $1.pos; }
    | IF LPAREN expression RPAREN statement ELSE statement
        { $$.value = S(Scr_Node7($3.value, $5.value, $7.value, P($3.pos), P($6.pos), 0, 0)); $$.pos = $1.pos; }
    | WHILE LPAREN expression RPAREN statement
        { $$.value = S(Scr_Node5(NODE_WHILE, $3.value, $5.value, P($3.pos), P($1.pos), 0)); $$.pos = $1.pos; }
    | FOR LPAREN list_statement expression_opt SEMICOLON simple_statement_opt RPAREN statement
        {
            $$.value = S(Scr_Node8($3.value, $4.value, $6.value, $8.value, P($4.pos), P($1.pos), 0, 0));
            $$.pos = $1.pos;
        }
    | SWITCH LPAREN expression RPAREN LBRACE statement_list RBRACE
        { $$.value = S(Scr_Node3(NODE_SWITCH, $3.value, $6.value, P($3.pos))); $$.pos = $1.pos; }
    | DEV_BEGIN statement_list DEV_END
        { $$.value = S(Scr_Node3(NODE_DEVELOPER_STATEMENT_LIST, $2.value, P($1.pos), 0)); $$.pos = $1.pos; }
    ;

simple_or_call_statement
    : call              { $$.value = S(Scr_Node1(NODE_CALL_EXPRESSION_STATEMENT, $1.value)); $$.pos = $1.pos; }
    | simple_statement  { $$ = $1; }
    ;

simple_statement_opt
    : %empty                    { $$.value = S(Scr_Node0(NODE_NOP)); $$.pos = scr_lastTokenPos; }
    | simple_or_call_statement  { $$ = $1; }
    ;

compound_op
    : OR_EQ     { $$.value = 102; $$.pos = $1.pos; }
    | XOR_EQ    { $$.value = 103; $$.pos = $1.pos; }
    | AND_EQ    { $$.value = 104; $$.pos = $1.pos; }
    | SHL_EQ    { $$.value = 111; $$.pos = $1.pos; }
    | SHR_EQ    { $$.value = 112; $$.pos = $1.pos; }
    | PLUS_EQ   { $$.value = 113; $$.pos = $1.pos; }
    | MINUS_EQ  { $$.value = 114; $$.pos = $1.pos; }
    | MUL_EQ    { $$.value = 115; $$.pos = $1.pos; }
    | DIV_EQ    { $$.value = 116; $$.pos = $1.pos; }
    | MOD_EQ    { $$.value = 117; $$.pos = $1.pos; }
    ;

simple_statement
    : variable ASSIGN expression
        { $$.value = S(Scr_Node4(NODE_ASSIGNMENT, $1.value, $3.value, P($2.pos), P($3.pos))); $$.pos = $1.pos; }
    | variable compound_op expression
        { $$.value = S(Scr_Node4(NODE_BINARY_EQUALS, $1.value, $3.value, $2.value, P($2.pos))); $$.pos = $1.pos; }
    | variable INC  { $$.value = S(Scr_Node2(NODE_INC, $1.value, P($1.pos))); $$.pos = $1.pos; }
    | variable DEC  { $$.value = S(Scr_Node2(NODE_DEC, $1.value, P($1.pos))); $$.pos = $1.pos; }
    | RETURN expression
        { $$.value = S(Scr_Node2(NODE_RETURN, $2.value, P($1.pos))); $$.pos = $1.pos; }
    | RETURN  { $$.value = S(Scr_Node1(NODE_END, P($1.pos))); $$.pos = $1.pos; }
    | WAIT expression
        { $$.value = S(Scr_Node3(NODE_WAIT, $2.value, P($2.pos), P($1.pos))); $$.pos = $1.pos; }
    | primitive_expression WAITTILL LPAREN waittill_parameter_list RPAREN
        { $$.value = S(Scr_Node4(NODE_WAITTILL, $1.value, $4.value, P($1.pos), P($2.pos))); $$.pos = $1.pos; }
    | primitive_expression WAITTILLMATCH LPAREN expression_list_forward RPAREN
        { $$.value = S(Scr_Node4(NODE_WAITTILLMATCH, $1.value, $4.value, P($1.pos), P($2.pos))); $$.pos = $1.pos; }
    | WAITTILLFRAMEEND  { $$.value = S(Scr_Node1(NODE_WAITTILLFRAMEEND, P($1.pos))); $$.pos = $1.pos; }
    | primitive_expression NOTIFY LPAREN notify_parameter_list RPAREN
        { $$.value = S(Scr_Node4(NODE_NOTIFY, $1.value, $4.value, P($1.pos), P($2.pos))); $$.pos = $1.pos; }
    | primitive_expression ENDON LPAREN expression RPAREN
        { $$.value = S(Scr_Node4(NODE_ENDON, $1.value, $4.value, P($1.pos), P($4.pos))); $$.pos = $1.pos; }
    | BREAK       { $$.value = S(Scr_Node1(NODE_BREAK, P($1.pos))); $$.pos = $1.pos; }
    | CONTINUE    { $$.value = S(Scr_Node1(NODE_CONTINUE, P($1.pos))); $$.pos = $1.pos; }
    | BREAKPOINT  { $$.value = S(Scr_Node1(NODE_BREAKPOINT, P($1.pos))); $$.pos = $1.pos; }
    | PROF_BEGIN LPAREN STRING RPAREN
        { $$.value = S(Scr_Node2(NODE_PROF_BEGIN, $3.value, P($1.pos))); $$.pos = $1.pos; }
    | PROF_END LPAREN STRING RPAREN
        { $$.value = S(Scr_Node2(NODE_PROF_END, $3.value, P($1.pos))); $$.pos = $1.pos; }
    ;

expression_opt
    : %empty      { $$.value = S(Scr_Node0(NODE_NOP)); $$.pos = scr_lastTokenPos; }
    | expression  { $$.value = S(Scr_Node1(NODE_EXPRESSION, $1.value)); $$.pos = $1.pos; }
    ;

expression
    : primitive_expression
        { $$.value = S(Scr_Node2(NODE_PRIMITIVE_EXPRESSION, $1.value, P($1.pos))); $$.pos = $1.pos; }
    | expression OR expression
        { $$.value = S(Scr_Node5(NODE_BOOL_OR, $1.value, $3.value, P($1.pos), P($3.pos), P($2.pos))); $$.pos = $1.pos; }
    | expression AND expression
        { $$.value = S(Scr_Node5(NODE_BOOL_AND, $1.value, $3.value, P($1.pos), P($3.pos), P($2.pos))); $$.pos = $1.pos; }
    | expression BITOR expression   { $$.value = S(Scr_Node4(NODE_BINARY, $1.value, $3.value, 102, P($2.pos))); $$.pos = $1.pos; }
    | expression BITXOR expression  { $$.value = S(Scr_Node4(NODE_BINARY, $1.value, $3.value, 103, P($2.pos))); $$.pos = $1.pos; }
    | expression BITAND expression  { $$.value = S(Scr_Node4(NODE_BINARY, $1.value, $3.value, 104, P($2.pos))); $$.pos = $1.pos; }
    | expression EQ expression      { $$.value = S(Scr_Node4(NODE_BINARY, $1.value, $3.value, 105, P($2.pos))); $$.pos = $1.pos; }
    | expression NE expression      { $$.value = S(Scr_Node4(NODE_BINARY, $1.value, $3.value, 106, P($2.pos))); $$.pos = $1.pos; }
    | expression LT expression      { $$.value = S(Scr_Node4(NODE_BINARY, $1.value, $3.value, 107, P($2.pos))); $$.pos = $1.pos; }
    | expression GT expression      { $$.value = S(Scr_Node4(NODE_BINARY, $1.value, $3.value, 108, P($2.pos))); $$.pos = $1.pos; }
    | expression LE expression      { $$.value = S(Scr_Node4(NODE_BINARY, $1.value, $3.value, 109, P($2.pos))); $$.pos = $1.pos; }
    | expression GE expression      { $$.value = S(Scr_Node4(NODE_BINARY, $1.value, $3.value, 110, P($2.pos))); $$.pos = $1.pos; }
    | expression SHL expression     { $$.value = S(Scr_Node4(NODE_BINARY, $1.value, $3.value, 111, P($2.pos))); $$.pos = $1.pos; }
    | expression SHR expression     { $$.value = S(Scr_Node4(NODE_BINARY, $1.value, $3.value, 112, P($2.pos))); $$.pos = $1.pos; }
    | expression PLUS expression    { $$.value = S(Scr_Node4(NODE_BINARY, $1.value, $3.value, 113, P($2.pos))); $$.pos = $1.pos; }
    | expression MINUS expression   { $$.value = S(Scr_Node4(NODE_BINARY, $1.value, $3.value, 114, P($2.pos))); $$.pos = $1.pos; }
    | expression MUL expression     { $$.value = S(Scr_Node4(NODE_BINARY, $1.value, $3.value, 115, P($2.pos))); $$.pos = $1.pos; }
    | expression DIV expression     { $$.value = S(Scr_Node4(NODE_BINARY, $1.value, $3.value, 116, P($2.pos))); $$.pos = $1.pos; }
    | expression MOD expression     { $$.value = S(Scr_Node4(NODE_BINARY, $1.value, $3.value, 117, P($2.pos))); $$.pos = $1.pos; }
    | NOT expression
        { $$.value = S(Scr_Node2(NODE_BOOL_NOT, $2.value, P($2.pos))); $$.pos = $1.pos; }
    | COMPLEMENT expression
        { $$.value = S(Scr_Node2(NODE_BOOL_COMPLEMENT, $2.value, P($2.pos))); $$.pos = $1.pos; }
    ;

primitive_expression
    : LPAREN expression_list_opt RPAREN
        { $$.value = S(Scr_Node2(NODE_EXPRESSION_LIST, $2.value, P($1.pos))); $$.pos = $1.pos; }
    | INTEGER  { $$.value = S(Scr_Node2(NODE_INTEGER, $1.value, P($1.pos))); $$.pos = $1.pos; }
    | FLOAT    { $$.value = S(Scr_Node2(NODE_FLOAT, $1.value, P($1.pos))); $$.pos = $1.pos; }
    | MINUS INTEGER  { $$.value = S(Scr_Node2(NODE_MINUS_INTEGER, $2.value, P($1.pos))); $$.pos = $1.pos; }
    | MINUS FLOAT    { $$.value = S(Scr_Node2(NODE_MINUS_FLOAT, $2.value, P($1.pos))); $$.pos = $1.pos; }
    | STRING   { $$.value = S(Scr_Node2(NODE_STRING, $1.value, P($1.pos))); $$.pos = $1.pos; }
    | ISTRING  { $$.value = S(Scr_Node2(NODE_ISTRING, $1.value, P($1.pos))); $$.pos = $1.pos; }
    | call     { $$.value = S(Scr_Node1(NODE_CALL_EXPRESSION, $1.value)); $$.pos = $1.pos; }
    | variable { $$.value = S(Scr_Node2(NODE_VARIABLE, $1.value, P($1.pos))); $$.pos = $1.pos; }
    | UNDEFINED  { $$.value = S(Scr_Node1(NODE_UNDEFINED, P($1.pos))); $$.pos = $1.pos; }
    | SELF       { $$.value = S(Scr_Node1(NODE_SELF, P($1.pos))); $$.pos = $1.pos; }
    | LEVEL      { $$.value = S(Scr_Node1(NODE_LEVEL, P($1.pos))); $$.pos = $1.pos; }
    | GAME       { $$.value = S(Scr_Node1(NODE_GAME, P($1.pos))); $$.pos = $1.pos; }
    | ANIM       { $$.value = S(Scr_Node1(NODE_ANIM, P($1.pos))); $$.pos = $1.pos; }
    | FALSE      { $$.value = S(Scr_Node1(NODE_FALSE, P($1.pos))); $$.pos = $1.pos; }
    | TRUE       { $$.value = S(Scr_Node1(NODE_TRUE, P($1.pos))); $$.pos = $1.pos; }
    | ANIMTREE   { $$.value = S(Scr_Node1(NODE_ANIMTREE, P($1.pos))); $$.pos = $1.pos; }
    | primitive_expression SIZE
        { $$.value = S(Scr_Node2(NODE_SIZE, $1.value, P($1.pos))); $$.pos = $1.pos; }
    | function_ref
        { $$.value = S(Scr_Node2(NODE_FUNCTION, $1.value, P($1.pos))); $$.pos = $1.pos; }
    | LBRACKET RBRACKET  { $$.value = S(Scr_Node1(NODE_EMPTY_ARRAY, P($1.pos))); $$.pos = $1.pos; }
    | MOD NAME
        { $$.value = S(Scr_Node2(NODE_ANIMATION, Lower($2.value), P($2.pos))); $$.pos = $1.pos; }
    | primitive_expression BREAKON LPAREN expression RPAREN
        { $$.value = S(Scr_Node3(NODE_BREAKON, $1.value, $4.value, P($2.pos))); $$.pos = $1.pos; }
    ;

variable
    : primitive_expression DOT NAME
        { $$.value = S(Scr_Node3(NODE_FIELD_VARIABLE, $1.value, Lower($3.value), P($1.pos))); $$.pos = $1.pos; }
    | primitive_expression LBRACKET expression RBRACKET
        { $$.value = S(Scr_Node4(NODE_ARRAY_VARIABLE, $1.value, $3.value, P($1.pos), P($3.pos))); $$.pos = $1.pos; }
    | NAME
        { $$.value = S(Scr_Node2(NODE_LOCAL_VARIABLE, Lower($1.value), P($1.pos))); $$.pos = $1.pos; }
    | DOLLAR NAME
        { $$.value = S(Scr_Node2(NODE_DEBUGGER_VARIABLE, Lower($2.value), P($1.pos))); $$.pos = $1.pos; }
    | primitive_expression DOT SELF
        { $$.value = S(Scr_Node2(NODE_SELF_FIELD, $1.value, P($1.pos))); $$.pos = $1.pos; }
    ;

call
    : call_target LPAREN expression_list_opt RPAREN
        { $$.value = S(Scr_Node3(NODE_CALL, $1.value, $3.value, P($2.pos))); $$.pos = $1.pos; }
    | primitive_expression call_target LPAREN expression_list_opt RPAREN
        { $$.value = S(Scr_Node5(NODE_METHOD, $1.value, $2.value, $4.value, P($1.pos), P($3.pos))); $$.pos = $1.pos; }
    ;

call_target
    : function_target
        { $$.value = S(Scr_Node2(NODE_SCRIPT_CALL, $1.value, P($1.pos))); $$.pos = $1.pos; }
    | THREAD function_target
        { $$.value = S(Scr_Node3(NODE_SCRIPT_THREAD_CALL, $2.value, P($1.pos), P($2.pos))); $$.pos = $1.pos; }
    ;

function_target
    : function_name
        { $$.value = S(Scr_Node2(NODE_FUNCTION, $1.value, P($1.pos))); $$.pos = $1.pos; }
    | LBRACKET LBRACKET expression RBRACKET RBRACKET
        { $$.value = S(Scr_Node2(NODE_FUNCTION_POINTER, $3.value, P($3.pos))); $$.pos = $1.pos; }
    ;

function_name
    : filepath DOUBLE_COLON NAME
        {
            ++scr_precacheCount;
            $$.value = S(Scr_Node3(NODE_FAR_FUNCTION, $1.value, Lower($3.value), P($1.pos)));
            $$.pos = $1.pos;
        }
    | NAME
        { $$.value = S(Scr_Node2(NODE_LOCAL_FUNCTION, Lower($1.value), P($1.pos))); $$.pos = $1.pos; }
    ;

function_ref
    : filepath DOUBLE_COLON NAME
        {
            ++scr_precacheCount;
            $$.value = S(Scr_Node3(NODE_FAR_FUNCTION, $1.value, Lower($3.value), P($1.pos)));
            $$.pos = $1.pos;
        }
    | DOUBLE_COLON NAME
        { $$.value = S(Scr_Node2(NODE_LOCAL_FUNCTION, Lower($2.value), P($2.pos))); $$.pos = $1.pos; }
    ;

expression_list_opt
    : %empty           { $$.value = S(Scr_NewExpressionList()); $$.pos = scr_lastTokenPos; }
    | expression_list  { $$ = $1; }
    ;

expression_list
    : expression
        {
            ScrSlot *head = Scr_NewExpressionList();
            Scr_PrependExpressionList(head, S(Scr_NewItem($1.value, $1.pos)));
            $$.value = S(head);
            $$.pos = $1.pos;
        }
    | expression_list COMMA expression
        { Scr_PrependExpressionList(Scr_NodeOf($1.value), S(Scr_NewItem($3.value, $3.pos))); $$ = $1; }
    ;

waittill_parameter_list
    : expression
        {
            ScrSlot *list = Scr_NewList();
            Scr_AppendList(list, S(Scr_NewItem($1.value, $1.pos)));
            $$.value = S(list);
            $$.pos = $1.pos;
        }
    | waittill_parameter_list COMMA NAME
        { Scr_AppendList(Scr_NodeOf($1.value), S(Scr_NewItem(Lower($3.value), $3.pos))); $$ = $1; }
    ;

expression_list_forward
    : expression
        {
            ScrSlot *list = Scr_NewList();
            Scr_AppendList(list, S(Scr_NewItem($1.value, $1.pos)));
            $$.value = S(list);
            $$.pos = $1.pos;
        }
    | expression_list_forward COMMA expression
        { Scr_AppendList(Scr_NodeOf($1.value), S(Scr_NewItem($3.value, $3.pos))); $$ = $1; }
    ;

notify_parameter_list
    : expression
        {
            ScrSlot *head = Scr_NewExpressionList();
            Scr_PrependExpressionList(head, S(Scr_NewItem($1.value, $1.pos)));
            $$.value = S(head);
            $$.pos = $1.pos;
        }
    | notify_parameter_list COMMA expression
        { Scr_PrependExpressionList(Scr_NodeOf($1.value), S(Scr_NewItem($3.value, $3.pos))); $$ = $1; }
    ;

%%

namespace
{
// The loader's text as the scanner reads it: "+" first, then the file.
struct ScrScannerSource
{
    const char *text;
    int remaining;
    bool plusGiven;
};
ScrScannerSource scr_source;
} // namespace

int Scr_ReadScannerInput(char *buffer, int maxSize)
{
    if (maxSize <= 0)
        return 0;
    if (!scr_source.plusGiven)
    {
        scr_source.plusGiven = true;
        buffer[0] = '+';
        return 1;
    }
    int n = scr_source.remaining < maxSize ? scr_source.remaining : maxSize;
    if (const void *newline = memchr(scr_source.text, '\n', (size_t)n))
        n = (int)(static_cast<const char *>(newline) - scr_source.text) + 1;
    memcpy(buffer, scr_source.text, (size_t)n);
    scr_source.text += n;
    scr_source.remaining -= n;
    return n;
}

int Scr_GetParsePrecacheCount()
{
    return scr_precacheCount;
}

void Scr_AdjustParsePrecacheCount(int delta)
{
    scr_precacheCount += delta;
}

void Scr_BeginScan(int inst, const char *text, int length)
{
    scr_parseInst = inst;
    scr_source.text = text;
    scr_source.remaining = length;
    scr_source.plusGiven = false;
    Scr_ScannerReset();
}

int Scr_ScanToken(uint32_t *value, int *pos)
{
    int token = scr_yylex();
    *value = scr_yylval.value;
    *pos = scr_yylval.pos;
    return token;
}

bool Scr_ParseText(int inst, const char *text, int length, ScrParseRoot *root)
{
    Scr_BeginScan(inst, text, length);
    scr_precacheCount = 0;
    root->includes = nullptr;
    root->definitions = nullptr;
    scr_parseResult = root;
    return scr_yyparse() == 0;
}
