/* The statement language of the translator.
 *
 * An LALR(1) grammar whose actions write the translation program through the emit operations
 * of CSqlParser; it builds no tree. Many actions sit in the middle of a rule, or in small rules
 * of one token (select_keyword, where_keyword, ...), so that they run at the exact place the
 * text has to be written. Those that change what the lexer reads (select list, FROM list,
 * clause and correlation-name levels) are each the only action of their parser state, so the
 * parser reduces them by default before it scans the next token.
 *
 * Conflicts: the operators of conditions and expressions are resolved by their precedence
 * below. Every other shift/reduce conflict is a keyword that is also usable as a name
 * (CURRENT DATE against a column CURRENT with the alias DATE, a data-queue word against a
 * procedure name, ...) and is resolved as a shift, which reads the keyword. %expect pins
 * their number.
 */

%require "3.8"
%define api.pure full
%define api.prefix {dvsql_}
%define api.token.prefix {TOK_}
%define api.value.type {SqlValue}
%define parse.error simple
%expect 63
%param {CSqlParser& p}

%code requires {
#include "driver/sql/SqlValue.h"
class CSqlParser;
}

%code {
#include "driver/sql/SqlParser.h"

/* The parser's state and value stacks hold 200 entries; a deeper statement is a syntax error. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 200

int dvsql_lex(DVSQL_STYPE* value, CSqlParser& p) { return p.Lex(*value); }
void dvsql_error(CSqlParser& p, const char*) { p.NoteSyntaxError(); }
}

%token IDENT COLLQUAL TABQUAL STRING INTNUM LONGNUM DECNUM FLOATNUM HEXLIT
%token POWER VENDOR_OPEN VENDOR_CLOSE ERROR

/* Single letters. */
%token A B C D E F G H I J K L M N O P Q R S T U V W X Y Z

/* SQL words. */
%token ACTION ADD ALL ALLOCATE ALTER AND ANY AS ASC AUTHORIZATION AVG BETWEEN BIT BOTH BY
%token CASCADE CASCADED CHAR CHARACTER CHECK COALESCE CONSTRAINT COUNT CREATE CURRENT CURSOR
%token DATE DAY DEC DECIMAL DECLARE DEFAULT DELETE DESC DISTINCT DOUBLE DROP ESCAPE EXCEPTION
%token EXECUTE EXISTS FIRST FLOAT FOR FOREIGN FROM FULL GRANT GROUP HAVING HOUR IN INDEX INNER
%token INSERT INT INTEGER INTO IS JOIN KEY LEADING LEFT LIKE MAX MIN MINUTE MONTH NO NOT NULL
%token NUMERIC OF ON ONLY OPTION OR ORDER OUTER PRECISION PRIMARY PRIVILEGES PUBLIC REAL
%token REFERENCES RESTRICT REVOKE RIGHT SCHEMA SECOND SELECT SET SMALLINT SOME SUBSTRING SUM
%token TABLE TIME TIMESTAMP TO TRAILING TRIM UNION UNIQUE UPDATE USER USING VALUE VALUES VARCHAR
%token VARYING VIEW WHERE WITH YEAR

/* Data types and host words. */
%token DATA LENGTH BIGINT TINYINT BINARY VARBINARY LONG CCSID SBCS MIXED GRAPHIC VARGRAPHIC
%token SERVER TIMEZONE SYSTEM COLLECTION DATABASE CONCAT DAYS MICROSECOND PARTOUT ISNOT PACKAGE
%token PROGRAM RUN RRN ASP DICTIONARY

/* Scalar functions and date formats. */
%token ASCII LTRIM LOCATE LCASE REPEAT REPLACE RTRIM UCASE SUBSTR DIGITS HEX LAND LNOT LOR STRIP
%token ABS ACOS ASIN ATAN ATAN2 CEILING COS COT EXP FLOOR LOG MOD PI RAND SIGN SIN SQRT TAN
%token ABSVAL ANTILOG ATANH COSH LN SINH TANH ZONED NOW CURTIME CURDATE DAYOFMONTH DAYOFWEEK
%token DAYOFYEAR QUARTER WEEK ISO USA EUR JIS

/* Escape words. */
%token TS FN CALL OJ VENDOR MICROSOFT PRODUCT ODBC

/* Extension words. */
%token DQ_CANCELREQUEST DQ_CANCELREQUESTKEYED DQ_CLEAR DQ_CREATE DQ_CREATEKEYED DQ_DELETE DQ_PUT
%token DQ_PUTKEYED DQ_QUERY DQ_RECEIVE DQ_RECEIVEDATA DQ_RECEIVEDATAKEYED DQ_RECEIVEKEYED
%token DQ_RECEIVEREQUEST DQ_RECEIVEREQUESTKEYED DQ_SEND DQ_SENDKEYED DQ_SETMODE DQ_STOP
%token INVOKE CLIPBOARD PGM SUBMIT FILE DOWNLOAD UPLOAD

/* Operators, loosest first: the terms of a condition and the factors of an expression. */
%left OR
%left AND
%precedence NOT
%left '+' '-'
%left '*' '/' POWER CONCAT '|'

%%

sql_text
    : lead_statement
    | lead_statement statement_list
    | statement_list
    ;

/* Statements that may only stand first. */
lead_statement
    : call_escape
    | call_statement
    | oj_statement
    | fn_statements
    ;

fn_statements
    : fn_escape
    | fn_statements fn_escape
    ;

statement_list
    : statement
    | statement_list statement
    ;

statement
    : query_expression
    | insert_statement
    | update_statement
    | delete_statement
    | declare_statement
    | create_table
    | drop_table
    | create_view
    | drop_view
    | create_index
    | drop_index
    | create_collection
    | drop_collection
    | grant_statement
    | revoke_statement
    | alter_table
    ;

/* ---------------------------------------------------------------- names */

letter
    : A | B | C | D | E | F | G | H | I | J | K | L | M | N | O | P | Q | R | S | T | U | V | W
    | X | Y | Z
    ;

/* Keywords usable as select-item aliases and correlation names. */
alias_keyword
    : ACTION | ADD | ALLOCATE | AND | ANY | ASC | AUTHORIZATION | BIGINT | BIT | CALL | CASCADE
    | CASCADED | CHARACTER | CHECK | COALESCE | CONSTRAINT | DEFAULT | DEC | DESC | DOUBLE
    | ESCAPE | EXECUTE | EXISTS | FIRST | FOREIGN | INDEX | INNER | INT | INTO | IS | ISNOT | KEY
    | LIKE | NO | NUMERIC | OF | ONLY | OPTION | OR | OUTER | PRECISION | PRIMARY | PRIVILEGES
    | REAL | REFERENCES | RESTRICT | SCHEMA | SET | SMALLINT | SOME | TABLE | TINYINT | TO | TRIM
    | UNIQUE | USING | VALUES | VARYING | VIEW | DATA | CCSID | SBCS | MIXED | GRAPHIC
    | VARGRAPHIC | SYSTEM | COLLECTION | DATABASE | CURSOR | PARTOUT
    | DQ_CANCELREQUEST | DQ_CANCELREQUESTKEYED | DQ_CLEAR | DQ_CREATE | DQ_CREATEKEYED
    | DQ_DELETE | DQ_PUT | DQ_PUTKEYED | DQ_QUERY | DQ_RECEIVE | DQ_RECEIVEDATA
    | DQ_RECEIVEDATAKEYED | DQ_RECEIVEKEYED | DQ_RECEIVEREQUEST | DQ_RECEIVEREQUESTKEYED
    | DQ_SEND | DQ_SENDKEYED | DQ_SETMODE | DQ_STOP
    | INVOKE | CLIPBOARD | PGM | SUBMIT | FILE | DOWNLOAD | UPLOAD | VENDOR | MICROSOFT
    | PRODUCT | ODBC | OJ | PACKAGE | RUN | PROGRAM | ASP | DICTIONARY | BINARY | VARBINARY
    | LONG | TS | FN
    ;

/* Keywords usable as table and column names: the aliases and the words that can follow a
   table reference or a select item. */
keyword_name
    : alias_keyword
    | DECLARE | FULL | FROM | JOIN | BY | AS | HAVING | GRANT | ORDER | IN | WHERE | DELETE
    | UNION | ALTER | WITH | EXCEPTION | BETWEEN | GROUP | FOR | DROP | CREATE | ON | REVOKE
    ;

/* Function and register words, usable as names of every kind. */
function_word
    : ALL | ASCII | AVG | BOTH | CHAR | COUNT | CURRENT | DATE | DAY | DAYS | DECIMAL | DIGITS
    | DISTINCT | FLOAT | HOUR | HEX | INTEGER | LAND | LCASE | LEADING | LOCATE | LNOT | LOR | MAX
    | MICROSECOND | MIN | MINUTE | MONTH | REPLACE | RIGHT | SECOND | SERVER | STRIP | SUBSTRING
    | SUBSTR | SUM | TIME | TIMEZONE | TIMESTAMP | TRAILING | USER | VALUE | VARCHAR | YEAR
    | LENGTH | ABS | ACOS | ASIN | ATAN | ATAN2 | CEILING | COS | COT | EXP | FLOOR | LOG | MOD | PI
    | RAND | SIGN | SIN | SQRT | TAN | ABSVAL | ANTILOG | ATANH | COSH | LN | SINH | TANH | ZONED
    | NOW | CURTIME | CURDATE | DAYOFMONTH | DAYOFWEEK | DAYOFYEAR | QUARTER | WEEK | ISO | USA
    | EUR | JIS | REPEAT | LTRIM | RTRIM | UCASE | RRN
    ;

/* Table and column names of queries, INSERT, UPDATE and DELETE (single letters included). */
dml_name
    : IDENT
    | dml_name_keyword
    ;

dml_name_keyword
    : letter
    | keyword_name   { $$ = p.KeywordName($1); }
    | function_word  { $$ = p.KeywordName($1); }
    ;

/* Names of definitions, privileges and users. */
ddl_name
    : IDENT
    | keyword_name   { $$ = p.KeywordName($1); }
    | function_word  { $$ = p.KeywordName($1); }
    ;

alias_name
    : IDENT | letter
    | alias_keyword  { $$ = p.KeywordName($1); }
    | function_word  { $$ = p.KeywordName($1); }
    ;

/* Targets of statements: the parts are collected and written as one qualified name. */
dml_target
    : dml_name                  { p.EmitTarget(nullptr, nullptr, $1); }
    | COLLQUAL dml_name         { p.EmitTarget(nullptr, &$1, $2); }
    | TABQUAL COLLQUAL dml_name { p.EmitTarget(&$1, &$2, $3); }
    ;

ddl_target
    : ddl_name                  { p.EmitTarget(nullptr, nullptr, $1); }
    | COLLQUAL ddl_name         { p.EmitTarget(nullptr, &$1, $2); }
    | TABQUAL COLLQUAL ddl_name { p.EmitTarget(&$1, &$2, $3); }
    ;

/* ---------------------------------------------------------------- queries */

query_expression
    : query_block
    | query_expression union_keyword query_block
    ;

union_keyword
    : UNION     { p.RequireDrdaPath(); p.Emit(" UNION "); }
    | UNION ALL { p.RequireDrdaPath(); p.Emit(" UNION ALL "); }
    ;

query_block
    : select_keyword select_list from_keyword from_list query_tail { p.EndQueryBlock(); }
    ;

select_keyword
    : SELECT { p.BeginQueryBlock(); }
    ;

from_keyword
    : FROM { p.BeginFromList(); }
    ;

query_tail
    : opt_where opt_order_or_update
    | opt_where grouping opt_order
    | opt_where grouping order_clause for_update_clause
    ;

opt_where
    : %empty
    | where_keyword search_condition
    ;

where_keyword
    : WHERE { p.BeginWhereClause(); }
    ;

grouping
    : group_clause
    | having_clause
    | group_clause having_clause
    ;

group_clause
    : group_keyword group_list
    ;

group_keyword
    : GROUP BY { p.BeginClauseKeyword(" GROUP BY "); }
    ;

group_list
    : column_reference
    | group_list list_comma column_reference
    ;

having_clause
    : having_keyword search_condition
    ;

having_keyword
    : HAVING { p.BeginClauseKeyword(" HAVING "); }
    ;

opt_order
    : %empty
    | order_clause
    ;

opt_order_or_update
    : %empty
    | order_clause
    | for_update_clause
    | order_clause for_update_clause
    ;

order_clause
    : order_keyword column_order_list
    | order_keyword number_order_list
    ;

order_keyword
    : ORDER BY { p.BeginClauseKeyword(" ORDER BY "); }
    ;

column_order_list
    : column_order
    | column_order_list list_comma column_order
    ;

column_order
    : column_reference opt_direction
    ;

number_order_list
    : number_order
    | number_order_list list_comma number_order
    ;

number_order
    : INTNUM { p.EmitSortColumnNumber($1.number); } opt_direction
    ;

opt_direction
    : %empty
    | ASC  { p.Emit(" ASC "); }
    | DESC { p.Emit(" DESC "); }
    ;

for_update_clause
    : for_update_keyword update_column_list
    ;

for_update_keyword
    : FOR UPDATE OF { p.BeginForUpdateOf(); }
    ;

update_column_list
    : dml_name                                   { p.EmitName($1); }
    | update_column_list list_comma dml_name     { p.EmitName($3); }
    ;

list_comma
    : ',' { p.MarkListSeparator(); }
    ;

/* ---------------------------------------------------------------- select list */

select_list
    : select_item
    | select_list select_comma select_item
    ;

select_comma
    : ',' { p.MarkSelectListSeparator(); }
    ;

select_item
    : expression
    | expression alias_name                    { p.EmitAlias($2, false); }
    | expression AS alias_name                 { p.EmitAlias($3, true); }
    | STRING '=' { p.EmitStringEquals($1); } expression
    | '*'                                      { p.EmitStar(nullptr, nullptr); }
    | TABQUAL '*'                              { p.EmitStar(nullptr, &$1); }
    | COLLQUAL TABQUAL '*'                     { p.EmitStar(&$1, &$2); }
    ;

/* ---------------------------------------------------------------- FROM list */

from_list
    : table_reference_list
    | oj_escape
    ;

oj_escape
    : '{' OJ table_reference_list '}'
    | vendor_open OJ table_reference_list VENDOR_CLOSE
    ;

/* {oj ...} standing alone: its tables are read as a FROM list. */
oj_statement
    : '{' OJ { p.BeginFromClause(); } table_reference_list '}' { p.EndFromClause(); }
    | vendor_open OJ { p.BeginFromClause(); } table_reference_list VENDOR_CLOSE { p.EndFromClause(); }
    ;

table_reference_list
    : table_reference
    | table_reference_list from_comma table_reference
    ;

from_comma
    : ',' { p.Emit(" , "); }
    ;

table_reference
    : table_primary
    | joined_table
    ;

table_primary
    : simple_table
    | lparen joined_table rparen { p.RequireDrdaPath(); }
    ;

joined_table
    : table_reference join_kind join_keyword table_primary on_keyword join_condition
      { p.EndJoinCondition($5.number); }
    | table_reference full_keyword table_primary
    ;

join_kind
    : %empty
    | LEFT       { p.Emit(" LEFT "); }
    | LEFT OUTER { p.Emit(" LEFT OUTER "); }
    | EXCEPTION  { p.Emit(" EXCEPTION "); }
    ;

join_keyword
    : JOIN { p.RequireDrdaPath(); p.Emit(" JOIN "); }
    ;

full_keyword
    : FULL { p.RequireDrdaPath(); p.Emit(" CROSS JOIN "); }
    ;

on_keyword
    : ON { $$.number = p.BeginOnClause(); }
    ;

/* One or more comparisons joined by AND, with parentheses. */
join_condition
    : join_factor
    | join_condition and_keyword join_factor
    ;

join_factor
    : comparison
    | lparen join_condition rparen
    ;

simple_table
    : table_name                                         { p.EmitRepeatLastText(); }
    | table_name correlation
    | table_name member_clause opt_member_option
    | table_name member_clause opt_member_option correlation
    ;

table_name
    : dml_name          { p.EmitFromTable(nullptr, $1); }
    | COLLQUAL dml_name { p.EmitFromTable(&$1, $2); }
    ;

correlation
    : correlation_name  { p.EmitCorrelation($1); }
    | as_correlation
    ;

correlation_name
    : IDENT | letter
    | alias_keyword  { $$ = p.KeywordName($1); }
    | function_word  { $$ = p.KeywordName($1); }
    ;

/* After AS every word is read as a name; the level is lowered again before the next token. */
as_correlation
    : AS { p.BeginCorrelationName(); } IDENT { p.EmitCorrelation($3); p.EndCorrelationName(); }
    ;

member_clause
    : member_open member_body ')' { p.Emit(")"); }
    ;

member_open
    : '(' { p.Emit("("); }
    ;

member_body
    : member_name
    | member_name member_comma '*' ONLY { p.Emit("*ONLY"); }
    | member_name member_comma member_name
    | first_member
    | first_member member_comma '*' ONLY { p.Emit("*ONLY"); }
    | first_member member_comma member_name
    ;

first_member
    : '*' FIRST { p.Emit("*FIRST"); }
    ;

member_name
    : dml_name { p.EmitMemberName($1); }
    ;

member_comma
    : ',' { p.Emit(","); }
    ;

opt_member_option
    : %empty
    | '*' PARTOUT { p.Emit("*PARTOUT"); }
    | '*' INNER   { p.Emit("*INNER"); }
    ;

/* ---------------------------------------------------------------- conditions */

search_condition
    : comparison
    | predicate
    | lparen search_condition rparen
    | search_condition or_keyword search_condition   %prec OR
    | search_condition and_keyword search_condition  %prec AND
    | not_keyword search_condition                   %prec NOT
    ;

or_keyword
    : OR { p.EmitPredicateOperator(2); }
    ;

and_keyword
    : AND { p.EmitPredicateOperator(1); }
    ;

not_keyword
    : NOT { p.EmitPredicateOperator(3); }
    ;

predicate
    : expression comparison_operator subquery                 { p.RequireDrdaPath(); }
    | expression comparison_operator quantifier subquery      { p.RequireDrdaPath(); }
    | expression '=' NULL                                     { p.Emit(" IS NULL "); }
    | expression '<' '>' NULL                                 { p.EmitIsNotNull(); }
    | expression between_operator expression and_keyword expression
    | expression like_operator expression
    | expression like_operator expression escape_keyword expression
    | expression in_operator in_list
    | exists_keyword subquery
    | expression IS NULL                                      { p.Emit(" IS NULL "); }
    | expression IS NOT NULL                                  { p.EmitIsNotNull(); }
    | expression ISNOT NULL                                   { p.EmitIsNotNull(); }
    ;

comparison
    : expression comparison_operator expression
    ;

comparison_operator
    : '='     { p.EmitPredicateOperator(4); }
    | '<' '>' { p.EmitPredicateOperator(5); }
    | '>'     { p.EmitPredicateOperator(6); }
    | '>' '=' { p.EmitPredicateOperator(7); }
    | '<'     { p.EmitPredicateOperator(8); }
    | '<' '=' { p.EmitPredicateOperator(9); }
    ;

quantifier
    : ALL  { p.Emit(" ALL "); }
    | ANY  { p.Emit(" ANY "); }
    | SOME { p.Emit(" SOME "); }
    ;

between_operator
    : BETWEEN     { p.EmitPredicateOperator(10); }
    | NOT BETWEEN { p.RequireDrdaPath(); p.EmitPredicateOperator(3); p.EmitPredicateOperator(10); }
    ;

like_operator
    : LIKE     { p.EmitPredicateOperator(11); }
    | NOT LIKE { p.RequireDrdaPath(); p.EmitPredicateOperator(3); p.EmitPredicateOperator(11); }
    ;

escape_keyword
    : ESCAPE { p.Emit(" ESCAPE "); }
    ;

in_operator
    : IN     { p.EmitPredicateOperator(12); p.EmitBeginList(); }
    | NOT IN { p.RequireDrdaPath(); p.EmitPredicateOperator(3); p.EmitPredicateOperator(12); p.EmitBeginList(); }
    ;

in_list
    : lparen in_expression_list rparen { p.EmitEndList(); }
    | lparen subquery_begin query_expression ')'
      { p.RequireDrdaPath(); p.EndSubquery($2.number); p.EmitParenthesis(2); p.EmitEndList(); }
    ;

in_expression_list
    : expression
    | in_expression_list list_comma expression
    ;

exists_keyword
    : EXISTS { p.RequireDrdaPath(); p.EmitPredicateOperator(13); }
    ;

/* A subquery ends the clause around it and begins it again after it. */
subquery
    : lparen subquery_begin query_expression ')' { p.EndSubquery($2.number); p.EmitParenthesis(2); }
    ;

subquery_begin
    : %empty { $$.number = p.BeginSubquery(); }
    ;

lparen
    : '(' { p.EmitParenthesis(1); }
    ;

rparen
    : ')' { p.EmitParenthesis(2); }
    ;

/* ---------------------------------------------------------------- expressions */

expression
    : primary
    | literal
    | column_reference
    | plus primary
    | plus literal
    | plus column_reference
    | minus primary
    | minus literal
    | minus column_reference
    | expression plus expression             %prec '+'
    | expression minus expression            %prec '-'
    | expression times expression            %prec '*'
    | expression divide expression           %prec '/'
    | expression power expression            %prec POWER
    | expression concat_operator expression  %prec CONCAT
    ;

plus    : '+'   { p.RequireDrdaPath(); p.Emit(" +"); } ;
minus   : '-'   { p.RequireDrdaPath(); p.Emit(" -"); } ;
times   : '*'   { p.RequireDrdaPath(); p.Emit(" * "); } ;
divide  : '/'   { p.RequireDrdaPath(); p.Emit(" / "); } ;
power   : POWER { p.RequireDrdaPath(); p.Emit("**"); } ;

concat_operator
    : '|' '|' { p.RequireDrdaPath(); p.Emit(" CONCAT "); }
    | CONCAT  { p.RequireDrdaPath(); p.Emit(" CONCAT "); }
    ;

/* The primaries besides column references (which expression names itself: one reduction
   less for the commonest operand). */
primary
    : '?'                          { p.EmitExpressionMarker(); }
    | datetime_escape
    | fn_escape
    | scalar_function
    | aggregate
    | USER '(' ')'                 { p.RequireDrdaPath(); p.Emit(" USER "); }
    | CURRENT SERVER               { p.RequireDrdaPath(); p.Emit(" CURRENT SERVER "); }
    | lparen expression rparen
    ;

literal
    : INTNUM   { p.EmitLiteral($1, LiteralKind::kInteger); }
    | LONGNUM  { p.EmitLiteral($1, LiteralKind::kText); }
    | DECNUM   { p.EmitLiteral($1, LiteralKind::kNumberToken); }
    | FLOATNUM { p.EmitLiteral($1, LiteralKind::kNumberToken); }
    | HEXLIT   { p.EmitLiteral($1, LiteralKind::kNumberToken); }
    | STRING   { p.EmitLiteral($1, LiteralKind::kText); }
    ;

column_reference
    : IDENT                      { p.EmitColumnReference(nullptr, nullptr, $1); }
    | dml_name_keyword           { p.EmitColumnReference(nullptr, nullptr, $1); }
    | TABQUAL IDENT              { p.EmitColumnReference(nullptr, &$1, $2); }
    | TABQUAL dml_name_keyword   { p.EmitColumnReference(nullptr, &$1, $2); }
    | COLLQUAL dml_name          { p.EmitColumnReference(&$1, nullptr, $2); }
    | COLLQUAL TABQUAL dml_name  { p.EmitColumnReference(&$1, &$2, $3); }
    ;

aggregate
    : count_open '*' ')'                 { p.CloseCall(" *) "); }
    | count_open expression ')'          { p.CloseCall(") "); }
    | AVG '(' { p.OpenCall(" AVG ( ", false); } expression ')' { p.CloseCall(") "); }
    | MAX '(' { p.OpenCall(" MAX ( ", false); } expression ')' { p.CloseCall(") "); }
    | MIN '(' { p.OpenCall(" MIN ( ", false); } expression ')' { p.CloseCall(") "); }
    | SUM '(' { p.OpenCall(" SUM ( ", false); } expression ')' { p.CloseCall(") "); }
    ;

count_open
    : COUNT '(' { p.OpenCall(" COUNT ( ", false); }
    ;

/* ---------------------------------------------------------------- escapes */

vendor_open
    : VENDOR_OPEN VENDOR '(' MICROSOFT ')' ',' PRODUCT '(' ODBC ')'
    ;

fn_escape
    : '{' FN fn_mark scalar_function '}'                  { p.RequireDrdaPath(); }
    | vendor_open FN fn_mark scalar_function VENDOR_CLOSE  { p.RequireDrdaPath(); }
    ;

fn_mark
    : %empty { p.MarkEscapeFunction(); }
    ;

datetime_escape
    : '{' datetime_body '}'                  { p.RequireDrdaPath(); }
    | vendor_open datetime_body VENDOR_CLOSE { p.RequireDrdaPath(); }
    ;

datetime_body
    : D STRING                                                 { p.EmitLiteral($2, LiteralKind::kText); }
    | T STRING                                                 { p.EmitTimeEscape($2); }
    | TS STRING                                                { p.EmitTimestampEscape($2); }
    | D INTNUM '-' INTNUM '-' INTNUM                           { p.EmitDateParts($2, $4, $6); }
    | T INTNUM ':' INTNUM ':' INTNUM                           { p.EmitTimeParts($2, $4, $6); }
    | TS INTNUM '-' INTNUM '-' INTNUM INTNUM ':' INTNUM ':' seconds
      { p.EmitTimestampParts($2, $4, $6, $7, $9, $11); }
    ;

seconds
    : INTNUM { $$ = $1; $$.number = 0; }
    | DECNUM { $$ = $1; $$.number = 1; }
    ;

/* ---------------------------------------------------------------- scalar functions */

scalar_function
    /* Functions without a host equivalent: a text of their own, the arguments dropped. */
    : ASCII '(' { p.BeginUnsupported(" 'ASCII Function not supported' "); } expression ')'
      { p.EndUnsupported(); }
    | LCASE '(' { p.BeginUnsupported(" 'LCASE Function not supported' "); } expression ')'
      { p.EndUnsupported(); }
    | LOCATE '(' { p.BeginUnsupported(" 'LOCATE Function not supported' "); }
      expression ',' expression opt_third_argument ')' { p.EndUnsupported(); }
    | REPLACE '(' { p.BeginUnsupported(" 'REPLACE Function not supported' "); }
      expression ',' expression ',' expression ')' { p.EndUnsupported(); }

    | CONCAT '(' { p.OpenCall("", true); } expression ',' { p.Emit(" CONCAT "); } expression ')'
      { p.CloseCall(""); }
    | INSERT '(' { p.OpenCollect(); } expression ',' { p.NextArgument(); } expression ','
      { p.NextArgument(); } expression ',' { p.NextArgument(); } expression ')'
      { p.CloseCollect(); p.EmitInsertFunction(); }
    | LEFT '(' { p.OpenCallParen(" SUBSTR ", true); } expression ',' { p.Emit(" ,1, "); }
      expression ')' { p.CloseCallParen(); }
    | RIGHT '(' { p.OpenCollect(); } expression ',' { p.NextArgument(); } expression ')'
      { p.CloseCollect(); p.EmitRightFunction(); }
    | LTRIM '(' { p.OpenCallParen(" STRIP ", true); } expression ')'
      { p.Emit(",L"); p.CloseCallParen(); }
    | RTRIM '(' { p.OpenCall(" STRIP (", true); } expression ')' { p.CloseCall(" ,T ) "); }
    | REPEAT '(' { p.OpenCollect(); } expression ',' { p.NextArgument(); } expression ')'
      { p.CloseCollect(); p.EmitRepeatFunction(); }
    | SUBSTRING '(' { p.OpenCall(" SUBSTR (", true); } expression comma expression
      opt_substring_length ')' { p.CloseCall(") "); }
    | substr_open expression comma expression opt_substring_length ')'
      { p.RequireDrdaPath(); p.CloseCall(") "); }
    | substr_open substr_argument { p.Emit(" "); } substr_argument { p.Emit(" "); }
      substr_argument ')' { p.CloseCall(") "); }
    | UCASE '(' { p.OpenCall(" TRANSLATE (", true); } expression ')' { p.CloseCall(") "); }
    | CHAR '(' { $$.number = p.OpenCharFunction(); } expression char_format ')'
      { p.CloseCharFunction($3.number, $5.number); }
    | DIGITS '(' { p.OpenCallParen("DIGITS ", true); } expression ')' { p.CloseCallParen(); }
    | HEX '(' { p.OpenCallParen("HEX ", true); } expression ')' { p.CloseCallParen(); }
    | LAND '(' { p.OpenCall("LAND (", true); } list_arguments ')' { p.CloseCall(") "); }
    | LNOT '(' { p.OpenCall("LNOT (", true); } expression ')' { p.CloseCall(") "); }
    | LOR '(' { p.OpenCall("LOR  (", true); } list_arguments ')' { p.CloseCall(") "); }
    | STRIP '(' { p.OpenCall(" STRIP (", true); } expression opt_strip_options ')'
      { p.CloseCall(") "); }
    | VARCHAR '(' { p.OpenCallParen(" VARCHAR ", true); } expression list_comma expression ')'
      { p.CloseCallParen(); }

    | ABS '(' { p.OpenCall(" ABSVAL (", true); } expression ')' { p.CloseCall(") "); }
    | ACOS '(' { p.OpenCall(" ACOS (", true); } expression ')' { p.CloseCall(") "); }
    | ASIN '(' { p.OpenCall(" ASIN (", true); } expression ')' { p.CloseCall(") "); }
    | ATAN '(' { p.OpenCall(" ATAN (", true); } expression ')' { p.CloseCall(") "); }
    | COS '(' { p.OpenCall(" COS (", true); } expression ')' { p.CloseCall(") "); }
    | COT '(' { p.OpenCall(" COT (", true); } expression ')' { p.CloseCall(") "); }
    | EXP '(' { p.OpenCall(" EXP (", true); } expression ')' { p.CloseCall(") "); }
    | SIN '(' { p.OpenCall(" SIN (", true); } expression ')' { p.CloseCall(") "); }
    | SQRT '(' { p.OpenCall(" SQRT (", true); } expression ')' { p.CloseCall(") "); }
    | TAN '(' { p.OpenCall(" TAN (", true); } expression ')' { p.CloseCall(") "); }
    | ABSVAL '(' { p.OpenCall(" ABSVAL (", true); } expression ')' { p.CloseCall(") "); }
    | ANTILOG '(' { p.OpenCall(" ANTILOG (", true); } expression ')' { p.CloseCall(") "); }
    | ATANH '(' { p.OpenCall(" ATANH (", true); } expression ')' { p.CloseCall(") "); }
    | COSH '(' { p.OpenCall(" COSH (", true); } expression ')' { p.CloseCall(") "); }
    | SINH '(' { p.OpenCall(" SINH (", true); } expression ')' { p.CloseCall(") "); }
    | TANH '(' { p.OpenCall(" TANH (", true); } expression ')' { p.CloseCall(") "); }
    | LN '(' { p.OpenCall(" LN (", true); } expression ')' { p.CloseCall(") "); }
    | FLOAT '(' { p.OpenCall(" FLOAT (", true); } expression ')' { p.CloseCall(") "); }
    | INTEGER '(' { p.OpenCall(" INTEGER (", true); } expression ')' { p.CloseCall(") "); }
    | LENGTH '(' { p.OpenCall(" LENGTH (", true); } expression ')' { p.CloseCall(") "); }
    | LOG '(' { p.OpenCall(" LN (", true); } expression ')' { p.CloseCall(") "); }
    | MOD '(' { p.OpenCall(" MOD (", true); } expression comma expression ')' { p.CloseCall(") "); }
    | PI '(' ')' { p.OpenCall("", true); p.CloseCall(" 3.1415926535897932"); }
    /* The host's own functions of the same meaning. */
    | ATAN2 '(' { p.OpenCall(" ATAN2 (", true); } expression comma expression ')'
      { p.CloseCall(") "); }
    | CEILING '(' { p.OpenCall(" CEILING (", true); } expression ')' { p.CloseCall(") "); }
    | FLOOR '(' { p.OpenCall(" FLOOR (", true); } expression ')' { p.CloseCall(") "); }
    | RAND '(' { p.OpenCall(" RAND (", true); } expression ')' { p.CloseCall(") "); }
    | SIGN '(' { p.OpenCall(" SIGN (", true); } expression ')' { p.CloseCall(") "); }

    | SECOND '(' { p.OpenCall(" SECOND (", true); } expression ')' { p.CloseCall(") "); }
    | MINUTE '(' { p.OpenCall(" MINUTE (", true); } expression ')' { p.CloseCall(") "); }
    | MONTH '(' { p.OpenCall(" MONTH (", true); } expression ')' { p.CloseCall(") "); }
    | YEAR '(' { p.OpenCall(" YEAR (", true); } expression ')' { p.CloseCall(") "); }
    | DAYOFMONTH '(' { p.OpenCall(" DAY (", true); } expression ')' { p.CloseCall(") "); }
    | DAYOFWEEK '(' { p.OpenCall(" MOD (DAYS (", true); } expression ')'
      { p.CloseCall(" ),7)+1"); }
    | DAYOFYEAR '(' { p.OpenCollect(); } expression ')'
      { p.CloseCollect(); p.EmitDayOfYearFunction(); }
    | QUARTER '(' { p.OpenCall(" INTEGER (MONTH (", true); } expression ')'
      { p.CloseCall(" )+2)/3"); }
    | WEEK '(' { p.OpenCollect(); } expression ')' { p.CloseCollect(); p.EmitWeekFunction(); }
    | DAY '(' { p.OpenCallParen(" DAY ", true); } expression ')' { p.CloseCallParen(); }
    | DAYS '(' { p.OpenCallParen(" DAYS ", true); } expression ')' { p.CloseCallParen(); }
    | MICROSECOND '(' { p.OpenCallParen(" MICROSECOND ", true); } expression ')'
      { p.CloseCallParen(); }
    | DECIMAL '(' { p.OpenCall(" DECIMAL (", true); } expression opt_precision ')'
      { p.CloseCall(") "); }
    | ZONED '(' { p.OpenCall(" ZONED (", true); } expression opt_precision ')'
      { p.CloseCall(") "); }
    | VALUE '(' { p.OpenCallParen(" VALUE", false); } value_argument ')' { p.CloseCallParen(); }
    | RRN '(' { p.OpenCall(" RRN (", false); } rrn_table ')' { p.CloseCall(") "); }

    | CURRENT TIMEZONE   { p.OpenCall("", true); p.CloseCall(" CURRENT TIMEZONE "); }
    | CURRENT DATE       { p.OpenCall("", true); p.CloseCall(" CURRENT DATE "); }
    | CURRENT TIME       { p.OpenCall("", true); p.CloseCall(" CURRENT TIME "); }
    | CURRENT TIMESTAMP  { p.OpenCall("", true); p.CloseCall(" CURRENT TIMESTAMP "); }
    | CURDATE '(' ')'    { p.OpenCall("", true); p.CloseCall(" CURRENT DATE "); }
    | CURTIME '(' ')'    { p.OpenCall("", true); p.CloseCall(" CURRENT TIME "); }
    | NOW '(' ')'        { p.OpenCall("", true); p.CloseCall(" CURRENT TIMESTAMP "); }
    | CURRENT '(' DATE ')'      { p.OpenCall("", true); p.CloseCall(" CURRENT(DATE) "); }
    | CURRENT '(' TIME ')'      { p.OpenCall("", true); p.CloseCall(" CURRENT(TIME) "); }
    | CURRENT '(' TIMESTAMP ')' { p.OpenCall("", true); p.CloseCall(" CURRENT(TIMESTAMP) "); }
    | CURRENT '(' TIMEZONE ')'  { p.OpenCall("", true); p.CloseCall(" CURRENT(TIMEZONE) "); }
    | DATE '(' { p.OpenCallParen(" DATE ", false); } column_reference ')' { p.CloseCallParen(); }
    | HOUR '(' { p.OpenCallParen(" HOUR ", false); } column_reference ')' { p.CloseCallParen(); }
    | TIME '(' { p.OpenCallParen(" TIME ", false); } column_reference ')' { p.CloseCallParen(); }
    | TIMESTAMP '(' { p.OpenCallParen(" TIMESTAMP ", false); } column_reference
      { p.Emit("  "); } column_reference ')' { p.CloseCallParen(); }
    ;

comma
    : ',' { p.Emit(" , "); }
    ;

substr_open
    : SUBSTR '(' { p.OpenCall(" SUBSTR (", false); }
    ;

/* An argument of the blank-separated form SUBSTR(x s n). */
substr_argument
    : column_reference
    | literal
    ;

opt_third_argument
    : %empty
    | ',' expression
    ;

opt_substring_length
    : %empty
    | comma expression
    ;

opt_precision
    : %empty
    | comma expression
    | comma expression comma expression
    ;

list_arguments
    : expression
    | list_arguments list_comma expression
    ;

char_format
    : %empty               { $$.number = 0; }
    | date_format          { $$.number = 1; }
    | comma date_format    { $$.number = 2; }
    ;

date_format
    : ISO { p.Emit(" ISO "); }
    | USA { p.Emit(" USA "); }
    | EUR { p.Emit(" EUR "); }
    | JIS { p.Emit(" JIS "); }
    ;

opt_strip_options
    : %empty
    | comma strip_kind
    | comma strip_kind comma STRING { p.EmitLiteral($4, LiteralKind::kText); }
    | comma STRING                  { p.EmitLiteral($2, LiteralKind::kText); }
    ;

strip_kind
    : BOTH     { p.Emit(" BOTH "); }
    | B        { p.Emit(" B "); }
    | LEADING  { p.Emit(" LEADING "); }
    | L        { p.Emit(" L "); }
    | TRAILING { p.Emit(" TRAILING "); }
    | T        { p.Emit(" T "); }
    ;

value_argument
    : column_reference
    | literal
    ;

rrn_table
    : dml_name                  { p.EmitTarget(nullptr, nullptr, $1); }
    | TABQUAL dml_name          { p.EmitTarget(&$1, nullptr, $2); }
    | COLLQUAL dml_name         { p.EmitTarget(nullptr, &$1, $2); }
    | COLLQUAL TABQUAL dml_name { p.EmitTarget(&$2, &$1, $3); }
    | TABQUAL COLLQUAL dml_name { p.EmitTarget(&$1, &$2, $3); }
    ;

/* ---------------------------------------------------------------- INSERT, UPDATE, DELETE */

insert_statement
    : insert_keyword dml_target opt_insert_columns insert_source
    ;

insert_keyword
    : INSERT INTO { p.RequireDrdaPath(); p.SetStatementKind(2); p.Emit(" INSERT INTO "); }
    ;

opt_insert_columns
    : %empty
    | open_paren_text insert_column_list ')' { p.Emit(") "); }
    ;

open_paren_text
    : '(' { p.Emit(" ("); }
    ;

insert_column_list
    : dml_name                                { p.EmitName($1); }
    | insert_column_list list_comma dml_name  { p.EmitName($3); }
    ;

insert_source
    : values_keyword open_paren_text insert_value_list ')' { p.Emit(") "); }
    | query_expression { p.SetStatementKind(2); }
    ;

values_keyword
    : VALUES { p.Emit(" VALUES "); }
    ;

insert_value_list
    : insert_value
    | insert_value_list list_comma insert_value
    ;

insert_value
    : expression
    | NULL { p.Emit(" NULL "); }
    ;

update_statement
    : update_keyword dml_target set_keyword assignment_list opt_update_where
      { p.EndStatementClauses(); }
    ;

update_keyword
    : UPDATE { p.RequireDrdaPath(); p.SetStatementKind(10); p.Emit(" UPDATE "); }
    ;

set_keyword
    : SET { p.Emit(" SET "); }
    ;

assignment_list
    : assignment
    | assignment_list list_comma assignment
    ;

assignment
    : assignment_column assignment_equals expression
    | assignment_column assignment_equals NULL { p.Emit(" NULL "); }
    ;

assignment_column
    : dml_name { p.EmitName($1); }
    ;

assignment_equals
    : '=' { p.Emit(" = "); }
    ;

opt_update_where
    : %empty
    | where_keyword search_condition
    | where_keyword CURRENT OF cursor_name { p.EmitCurrentOfCursor($4); }
    ;

cursor_name
    : IDENT | letter
    ;

delete_statement
    : delete_keyword dml_target opt_update_where { p.EndStatementClauses(); }
    ;

delete_keyword
    : DELETE FROM { p.RequireDrdaPath(); p.SetStatementKind(3); p.Emit(" DELETE FROM "); }
    ;

declare_statement
    : declare_keyword cursor_name cursor_for query_expression
    ;

declare_keyword
    : DECLARE { p.Emit("DECLARE "); }
    ;

cursor_for
    : CURSOR FOR { p.Emit("CURSOR FOR "); }
    ;

/* ---------------------------------------------------------------- definitions */

create_table
    : create_table_keyword ddl_target table_open table_element_list ')' { p.EmitCloseParen(); }
    ;

create_table_keyword
    : CREATE TABLE { p.RequireDrdaPath(); p.SetStatementKind(4); p.EmitCreateTable(); }
    ;

table_open
    : '(' { p.Emit(" ("); }
    ;

table_element_list
    : table_element
    | table_element_list list_comma table_element
    ;

table_element
    : column_definition
    | table_constraint
    ;

column_definition
    : column_name opt_system_name data_type opt_column_options
    ;

column_name
    : ddl_name { p.EmitName($1); }
    ;

opt_system_name
    : %empty
    | FOR ddl_name { p.Emit(" FOR "); p.EmitName($2); }
    ;

opt_column_options
    : %empty
    | opt_column_options column_option
    ;

column_option
    : NOT NULL                         { p.Emit(" NOT NULL"); }
    | default_keyword opt_default_value { p.EndSuppress(); }
    | WITH DEFAULT                     /* nothing is written */
    | WITH DEFAULT NULL
    | WITH DEFAULT USER
    | WITH DEFAULT { p.Emit(" WITH DEFAULT "); } default_literal
    | UNIQUE
    | PRIMARY KEY
    | constraint_name UNIQUE
    | constraint_name PRIMARY KEY
    | references_clause
    | constraint_name references_clause
    ;

default_keyword
    : DEFAULT { p.BeginSuppress(); }
    ;

opt_default_value
    : %empty
    | default_literal
    | NULL
    | USER
    ;

default_literal
    : literal
    | '-' { p.Emit(" -"); } literal
    ;

constraint_name
    : CONSTRAINT ddl_name { p.Emit(" CONSTRAINT "); p.EmitName($2); }
    ;

table_constraint
    : table_constraint_body
    | constraint_name table_constraint_body
    ;

table_constraint_body
    : unnamed_constraint_body
    | ddl_name FOREIGN KEY { p.EmitName($1); p.Emit(" FOREIGN KEY "); } constraint_columns
      references_clause
    ;

unnamed_constraint_body
    : UNIQUE { p.Emit(" UNIQUE "); } constraint_columns
    | PRIMARY KEY { p.Emit(" PRIMARY KEY "); } constraint_columns
    | FOREIGN KEY { p.Emit(" FOREIGN KEY "); } constraint_columns references_clause
    ;

constraint_columns
    : constraint_open ddl_column_list ')' { p.Emit(" ) "); }
    ;

constraint_open
    : '(' { p.Emit(" ( "); }
    ;

ddl_column_list
    : ddl_name                             { p.EmitName($1); }
    | ddl_column_list list_comma ddl_name  { p.EmitName($3); }
    ;

references_clause
    : references_keyword ddl_target opt_reference_columns reference_actions
    ;

references_keyword
    : REFERENCES { p.Emit(" REFERENCES "); }
    ;

opt_reference_columns
    : %empty
    | constraint_columns
    ;

reference_actions
    : on_delete
    | on_update
    | on_delete on_update
    | on_update on_delete
    ;

on_delete
    : ON DELETE NO ACTION  { p.Emit(" ON DELETE NO ACTION "); }
    | ON DELETE RESTRICT   { p.Emit(" ON DELETE RESTRICT "); }
    | ON DELETE CASCADE    { p.Emit(" ON DELETE CASCADE "); }
    | ON DELETE SET NULL   { p.Emit(" ON DELETE SET NULL "); }
    | ON DELETE SET DEFAULT { p.Emit(" ON DELETE SET DEFAULT "); }
    ;

on_update
    : ON UPDATE NO ACTION { p.Emit(" ON UPDATE NO ACTION "); }
    | ON UPDATE RESTRICT  { p.Emit(" ON UPDATE RESTRICT "); }
    ;

data_type
    : INT                         { p.Emit(" INT "); }
    | INTEGER                     { p.Emit(" INTEGER "); }
    | SMALLINT                    { p.Emit(" SMALLINT "); }
    | BIGINT                      { p.Emit(" DECIMAL (19,0) "); }
    | TINYINT                     { p.Emit(" DECIMAL (3,0) "); }
    | BIT                         { p.Emit(" DECIMAL (1,0) "); }
    | FLOAT                       { p.Emit(" FLOAT "); }
    | FLOAT '(' INTNUM ')'        { p.EmitFloatType($3); }
    | REAL                        { p.Emit(" REAL "); }
    | DOUBLE PRECISION            { p.Emit(" DOUBLE PRECISION "); }
    | NUMERIC '(' INTNUM ')'      { p.EmitSizedType(" NUMERIC (", $3, nullptr); }
    | NUMERIC '(' INTNUM ',' INTNUM ')' { p.EmitSizedType(" NUMERIC (", $3, &$5); }
    | DEC '(' INTNUM ')'          { p.EmitSizedType(" DECIMAL (", $3, nullptr); }
    | DEC '(' INTNUM ',' INTNUM ')' { p.EmitSizedType(" DEC (", $3, &$5); }
    | DECIMAL '(' INTNUM ')'      { p.EmitSizedType(" DECIMAL (", $3, nullptr); }
    | DECIMAL '(' INTNUM ',' INTNUM ')' { p.EmitSizedType(" DECIMAL (", $3, &$5); }
    | character_type opt_character_suffix
    | DATE                        { p.Emit(" DATE "); }
    | TIME                        { p.Emit(" TIME "); }
    | TIMESTAMP                   { p.Emit(" TIMESTAMP "); }
    | BINARY                      { p.Emit(" CHAR FOR BIT DATA "); }
    | BINARY '(' INTNUM ')'       { p.EmitSizedText(" CHAR (", $3, ") FOR BIT DATA "); }
    | VARBINARY '(' INTNUM ')'    { p.EmitSizedText(" VARCHAR (", $3, ") FOR BIT DATA "); }
    | BINARY VARYING '(' INTNUM ')' { p.EmitSizedText(" VARCHAR (", $4, ") FOR BIT DATA "); }
    | LONG VARBINARY              { p.EmitLongType(true); }
    | LONG BINARY VARYING         { p.EmitLongType(true); }
    | LONG VARCHAR                { p.EmitLongType(false); }
    | graphic_word opt_ccsid
    | GRAPHIC '(' INTNUM ')' { p.EmitSizedText(" GRAPHIC (", $3, ") "); } opt_ccsid
    | VARGRAPHIC '(' INTNUM ')' { p.EmitSizedText(" VARGRAPHIC (", $3, ") "); }
      opt_allocate opt_ccsid
    ;

graphic_word
    : GRAPHIC { p.Emit(" GRAPHIC"); }
    ;

character_type
    : CHAR                             { p.Emit(" CHAR "); }
    | CHARACTER                        { p.Emit(" CHARACTER "); }
    | CHAR '(' INTNUM ')'              { p.EmitSizedText(" CHAR (", $3, ") "); }
    | CHARACTER '(' INTNUM ')'         { p.EmitSizedText(" CHARACTER (", $3, ") "); }
    | CHAR VARYING '(' INTNUM ')'      { p.EmitSizedText(" VARCHAR (", $4, ") "); }
    | CHARACTER VARYING '(' INTNUM ')' { p.EmitSizedText(" VARCHAR (", $4, ") "); }
    | VARCHAR '(' INTNUM ')' { p.EmitSizedText(" VARCHAR (", $3, ") "); } opt_allocate
    ;

opt_allocate
    : %empty
    | ALLOCATE '(' INTNUM ')' { p.EmitSizedText(" ALLOCATE (", $3, ") "); }
    ;

opt_character_suffix
    : %empty
    | FOR BIT DATA   { p.Emit(" FOR BIT DATA "); }
    | FOR SBCS DATA  { p.Emit(" FOR SBCS DATA "); }
    | FOR MIXED DATA { p.Emit(" FOR MIXED DATA "); }
    | CCSID INTNUM   { p.Emit(" CCSID "); p.EmitNumber($2); }
    ;

opt_ccsid
    : %empty
    | CCSID INTNUM { p.Emit(" CCSID "); p.EmitNumber($2); }
    ;

drop_table
    : drop_table_keyword ddl_target opt_drop_behaviour
    ;

drop_table_keyword
    : DROP TABLE { p.RequireDrdaPath(); p.SetStatementKind(7); p.EmitDropTable(); }
    ;

opt_drop_behaviour
    : %empty
    | RESTRICT
    | CASCADE
    ;

create_view
    : create_view_keyword ddl_target opt_view_columns as_keyword query_expression opt_check_option
      { p.SetStatementKind(5); }
    ;

create_view_keyword
    : CREATE VIEW { p.RequireDrdaPath(); p.SetStatementKind(5); p.Emit(" CREATE VIEW "); }
    ;

opt_view_columns
    : %empty
    | open_paren_text view_column_list ')' { p.Emit(") "); }
    ;

view_column_list
    : view_column
    | view_column_list list_comma view_column
    ;

view_column
    : column_name opt_system_name
    ;

as_keyword
    : AS { p.Emit(" AS "); }
    ;

opt_check_option
    : %empty
    | WITH CHECK OPTION          { p.Emit(" WITH CHECK OPTION "); }
    | WITH CASCADED CHECK OPTION { p.Emit(" WITH "); p.Emit(" CASCADED "); p.Emit(" CHECK "); p.Emit(" OPTION "); }
    ;

drop_view
    : DROP VIEW { p.RequireDrdaPath(); p.SetStatementKind(8); p.Emit(" DROP VIEW "); } ddl_target
      opt_drop_behaviour
    ;

create_index
    : create_index_keyword ddl_target on_table ddl_target open_paren_text index_column_list ')'
      { p.Emit(") "); }
    ;

create_index_keyword
    : CREATE INDEX                       { p.BeginCreateIndex(" CREATE INDEX "); }
    | CREATE UNIQUE INDEX                { p.BeginCreateIndex(" CREATE UNIQUE INDEX "); }
    | CREATE UNIQUE WHERE NOT NULL INDEX { p.BeginCreateIndex(" CREATE UNIQUE WHERE NOT NULL INDEX "); }
    ;

on_table
    : ON { p.Emit(" ON "); }
    ;

index_column_list
    : index_column
    | index_column_list list_comma index_column
    ;

index_column
    : column_name opt_direction
    ;

drop_index
    : DROP INDEX { p.RequireDrdaPath(); p.SetStatementKind(9); p.Emit(" DROP INDEX "); } ddl_target
    ;

create_collection
    : create_collection_keyword column_name opt_in_asp opt_with_dictionary
    ;

create_collection_keyword
    : CREATE COLLECTION { p.RequireDrdaPath(); p.SetStatementKind(11); p.Emit(" CREATE COLLECTION "); }
    | CREATE DATABASE   { p.RequireDrdaPath(); p.SetStatementKind(11); p.Emit(" CREATE DATABASE "); }
    ;

opt_in_asp
    : %empty
    | IN ASP INTNUM { p.Emit(" IN ASP "); p.EmitNumber($3); }
    ;

opt_with_dictionary
    : %empty
    | WITH DATA DICTIONARY { p.Emit(" WITH DATA DICTIONARY "); }
    ;

drop_collection
    : drop_collection_keyword column_name
    ;

drop_collection_keyword
    : DROP COLLECTION { p.RequireDrdaPath(); p.SetStatementKind(12); p.Emit(" DROP COLLECTION "); }
    | DROP DATABASE   { p.RequireDrdaPath(); p.SetStatementKind(12); p.Emit(" DROP DATABASE "); }
    ;

alter_table
    : ALTER TABLE { p.RequireDrdaPath(); p.SetStatementKind(30); p.Emit(" ALTER TABLE "); }
      ddl_target alter_action
    ;

/* Without ADD a constraint's own name needs CONSTRAINT before it, so that ADD FOREIGN KEY
   is always read as the keyword ADD. */
alter_action
    : add_keyword table_constraint
    | constraint_name table_constraint_body
    | unnamed_constraint_body
    | DROP PRIMARY KEY                 { p.Emit(" DROP PRIMARY KEY "); }
    | DROP FOREIGN KEY ddl_name        { p.Emit(" DROP FOREIGN KEY "); p.EmitName($4); }
    | DROP UNIQUE ddl_name             { p.Emit(" DROP UNIQUE "); p.EmitName($3); }
    | DROP CONSTRAINT ddl_name         { p.Emit(" DROP CONSTRAINT "); p.EmitName($3); }
    ;

add_keyword
    : ADD { p.Emit(" ADD "); }
    ;

/* ---------------------------------------------------------------- GRANT, REVOKE */

grant_statement
    : grant_keyword grant_start privilege_list grant_on object_list grant_to opt_grant_option
    | grant_keyword grant_on_bare object_list grant_to opt_grant_option
    ;

grant_keyword
    : GRANT { p.SetStatementKind(13); }
    ;

grant_start
    : %empty { p.Emit(" GRANT "); }
    ;

grant_on
    : ON          { p.Emit(" ON "); }
    | ON TABLE    { p.Emit(" ON "); p.Emit(" TABLE "); }
    | ON PACKAGE  { p.Emit(" ON PACKAGE "); }
    | ON RUN      { p.Emit(" ON PROGRAM "); }
    ;

grant_on_bare
    : ON          { p.Emit(" GRANT ON "); }
    | ON TABLE    { p.Emit(" GRANT ON TABLE "); }
    | ON PACKAGE  { p.Emit(" GRANT "); p.Emit(" ON PACKAGE "); }
    | ON RUN      { p.Emit(" GRANT "); p.Emit(" ON PROGRAM "); }
    ;

privilege_list
    : privilege
    | privilege_list list_comma privilege
    ;

privilege
    : revoke_privilege
    | ALL             { p.Emit(" ALL "); }
    | ALL PRIVILEGES  { p.Emit(" ALL PRIVILEGES "); }
    ;

revoke_privilege
    : ALTER      { p.Emit(" ALTER "); }
    | DELETE     { p.Emit(" DELETE "); }
    | INDEX      { p.Emit(" INDEX "); }
    | INSERT     { p.Emit(" INSERT "); }
    | REFERENCES { p.Emit(" REFERENCES "); }
    | SELECT     { p.Emit(" SELECT "); }
    | UPDATE     { p.Emit(" UPDATE "); }
    | EXECUTE    { p.Emit(" EXECUTE "); }
    | PROGRAM    { p.Emit(" RUN "); }
    ;

object_list
    : grant_object
    | object_list from_comma grant_object
    ;

grant_object
    : ddl_name          { p.EmitLibraryQualifiedName($1); }
    | COLLQUAL ddl_name { p.EmitCollectionQualifier(p.Text($1)); p.Emit(p.Text($2)); }
    ;

grant_to
    : TO { p.Emit(" TO "); } user_list
    | TO PUBLIC { p.Emit(" TO PUBLIC "); }
    ;

user_list
    : ddl_name                      { p.EmitName($1); }
    | user_list list_comma ddl_name { p.EmitName($3); }
    ;

opt_grant_option
    : %empty
    | WITH GRANT OPTION { p.Emit(" WITH GRANT OPTION "); }
    ;

revoke_statement
    : revoke_keyword revoke_start revoke_privilege_list revoke_on object_list revoke_from
    | revoke_keyword revoke_all revoke_table_on object_list revoke_from
    ;

revoke_keyword
    : REVOKE { p.SetStatementKind(14); }
    ;

revoke_start
    : %empty { p.Emit(" REVOKE "); }
    ;

revoke_all
    : ALL            { p.Emit(" REVOKE ALL "); }
    | ALL PRIVILEGES { p.Emit(" REVOKE ALL PRIVILEGES "); }
    ;

revoke_privilege_list
    : revoke_privilege
    | revoke_privilege_list list_comma revoke_privilege
    ;

revoke_on
    : revoke_table_on
    | ON PACKAGE { p.Emit(" ON PACKAGE "); }
    | ON RUN     { p.Emit(" ON PROGRAM "); }
    ;

revoke_table_on
    : ON       { p.Emit(" ON "); }
    | ON TABLE { p.Emit(" ON TABLE "); }
    ;

revoke_from
    : FROM { p.Emit(" FROM "); } user_list
    | FROM PUBLIC { p.Emit(" FROM PUBLIC"); }
    ;

/* ---------------------------------------------------------------- CALL */

call_statement
    : call_keyword procedure_name opt_call_arguments
    ;

call_keyword
    : CALL { p.RequireDrdaPath(); p.SetStatementKind(32); p.Emit(" CALL "); }
    ;

procedure_name
    : ddl_name           { p.EmitName($1); }
    | COLLQUAL ddl_name  { p.EmitCollectionQualifier(p.Text($1)); p.EmitName($2); }
    ;

opt_call_arguments
    : %empty
    | open_paren_text call_argument_list ')' { p.Emit(") "); }
    ;

call_argument_list
    : call_argument
    | call_argument_list list_comma call_argument
    ;

call_argument
    : literal
    | '-' { p.Emit(" -"); } literal
    | NULL { p.Emit(" NULL "); }
    | '?'  { p.EmitParameterMarker(); }
    ;

/* ---------------------------------------------------------------- extension calls */

call_escape
    : '{' call_body '}'
    | vendor_open call_body VENDOR_CLOSE
    ;

call_body
    : CALL { p.RequireDrdaPath(); p.SetStatementKind(15); } extension_call
    ;

extension_call
    : DQ_CANCELREQUEST '(' { p.Emit(" DQ_CancelRequest ("); } queue ')' { p.CloseExtension(1); }
    | DQ_CANCELREQUESTKEYED '(' { p.Emit(" DQ_CancelRequestKeyed ("); } queue ')'
      { p.CloseExtension(2); }
    | DQ_CLEAR '(' { p.Emit(" DQ_Clear ("); } queue ')' { p.CloseExtension(3); }
    | DQ_CREATE '(' { p.Emit(" DQ_Create ("); } queue ext_int ext_int ext_int ext_int ext_int
      ext_string ')' { p.CloseExtension(4); }
    | DQ_CREATEKEYED '(' { p.Emit(" DQ_CreateKeyed ("); } queue ext_int ext_int ext_int ext_int
      ext_string ext_int ')' { p.CloseExtension(5); }
    | DQ_DELETE '(' { p.Emit(" DQ_Delete ("); } queue ')' { p.CloseExtension(6); }
    | DQ_PUT '(' { p.Emit(" DQ_Put ("); } queue ext_string ')' { p.CloseExtension(7); }
    | DQ_PUTKEYED '(' { p.Emit(" DQ_PutKeyed ("); } queue ext_string ext_string ')'
      { p.CloseExtension(8); }
    | DQ_QUERY '(' { p.Emit(" DQ_Query ("); } queue ext_int ext_int ext_int ext_int ext_string
      ext_int ')' { p.CloseExtension(9); }
    | DQ_RECEIVE '(' { p.Emit(" DQ_Receive ("); } queue ext_int ext_int ext_string ext_string ')'
      { p.CloseExtension(10); }
    | DQ_RECEIVEDATA '(' { p.Emit(" DQ_ReceiveData ("); } queue ')' { p.CloseExtension(11); }
    | DQ_RECEIVEDATAKEYED '(' { p.Emit(" DQ_ReceiveDataKeyed ("); } queue ext_string ')'
      { p.CloseExtension(12); }
    | DQ_RECEIVEKEYED '(' { p.Emit(" DQ_ReceiveKeyed ("); } queue ext_int ext_string ext_string
      ext_int ext_string ext_string ext_string ')' { p.CloseExtension(13); }
    | DQ_RECEIVEREQUEST '(' { p.Emit(" DQ_ReceiveRequest ("); } queue ext_int ext_int ext_string
      ext_string ')' { p.CloseExtension(14); }
    | DQ_RECEIVEREQUESTKEYED '(' { p.Emit(" DQ_ReceiveRequestKeyed ("); } queue ext_int
      ext_string ext_string ext_int ext_string ext_string ext_string ')' { p.CloseExtension(15); }
    | DQ_SEND '(' { p.Emit(" DQ_Send ("); } queue ext_string ')' { p.CloseExtension(16); }
    | DQ_SENDKEYED '(' { p.Emit(" DQ_SendKeyed ("); } queue ext_string ext_string ')'
      { p.CloseExtension(17); }
    | DQ_SETMODE '(' { p.Emit(" DQ_SetMode ("); } ext_int ')' { p.CloseExtension(18); }
    | DQ_STOP '(' { p.Emit(" DQ_Stop ("); } ')' { p.CloseExtension(19); }
    | INVOKE '(' { p.Emit("INVOKE "); p.Emit(" ( "); } ddl_target invoke_rest ')'
      { p.Emit(" ) "); p.SetExtensionKind(20); }
    | SUBMIT '(' { p.Emit("SUBMIT "); p.Emit(" ( "); } ext_string_value ')'
      { p.Emit(" ) "); p.SetExtensionKind(21); }
    | DOWNLOAD '(' { p.Emit("DOWNLOAD "); p.Emit(" ( "); } file_part ')'
      { p.Emit(" ) "); p.NoteDownloadCall(); }
    | UPLOAD '(' { p.Emit("UPLOAD "); p.Emit(" ( "); } file_part list_comma file_part list_comma
      ddl_target ')' { p.Emit(" ) "); p.SetExtensionKind(22); }
    | ddl_target open_paren_text INTNUM ')' { p.EmitNumber($3); p.Emit(") "); }
    ;

queue
    : ddl_target
    | '?' { p.EmitParameterMarker(); }
    ;

ext_int
    : ',' { p.MarkListSeparator(); } ext_int_value
    ;

ext_int_value
    : INTNUM           { p.EmitNumber($1); }
    | '-' INTNUM       { p.Emit(" -"); p.EmitNumber($2); }
    | '+' INTNUM       { p.Emit(" +"); p.EmitNumber($2); }
    | '?'              { p.EmitParameterMarker(); }
    ;

ext_string
    : ',' { p.MarkListSeparator(); } ext_string_value
    ;

ext_string_value
    : STRING { p.EmitLiteral($1, LiteralKind::kText); }
    | '?'    { p.EmitParameterMarker(); }
    ;

invoke_rest
    : list_comma invoke_input list_comma invoke_output
    | list_comma invoke_input list_comma
    | double_comma invoke_output
    | double_comma
    ;

double_comma
    : ',' ',' { p.Emit(" , , "); }
    ;

invoke_input
    : CLIPBOARD { p.Emit(" CLIPBOARD "); }
    | file_part
    | ext_string_value
    ;

invoke_output
    : CLIPBOARD { p.Emit(" CLIPBOARD "); }
    | file_part
    ;

file_part
    : FILE '(' STRING ')' { p.EmitFilePart($3); }
    ;

%%
