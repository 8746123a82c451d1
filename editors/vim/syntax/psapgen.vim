" Vim syntax file
" Language:  psapgen templates: YAML text with actions between {{ and }}
" Files:     *.tmpl (see ftdetect/psapgen.vim)
"
" The text outside actions is YAML and highlighted by the YAML syntax. Actions
" and comments are recognised inside every YAML item as well (containedin),
" so that a scalar, a quoted string or a YAML comment that holds an action
" goes on after it. Inside an action only the template language counts.

if exists('b:current_syntax')
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

runtime! syntax/yaml.vim
unlet! b:current_syntax

" The items that make up an action, and every item of this file: an action
" or a comment may start anywhere in the YAML text, but never inside one of
" these.
syn cluster psapgenInAction contains=psapgenTrim,psapgenKeyword,psapgenBoolean,psapgenNil,
      \psapgenBuiltin,psapgenString,psapgenRawString,psapgenChar,psapgenNumber,psapgenFloat,
      \psapgenVariable,psapgenField,psapgenDot,psapgenOperator,psapgenParens
syn cluster psapgenItems contains=@psapgenInAction,psapgenAction,psapgenComment,
      \psapgenEscape,psapgenBadEscape

" An action: {{ ... }}. Its end is looked for outside strings only, so that
" a "}}" inside a quoted or raw string does not end it.
syn region psapgenAction matchgroup=psapgenDelimiter start=/{{/ end=/}}/
      \ contains=@psapgenInAction containedin=ALLBUT,@psapgenItems

" A comment: {{/* ... */}}, also with trim markers ({{- /* ... */ -}}). It
" ends at the first */ that the closing delimiter follows; it does not nest.
" Defined after the action, so that it wins where both start.
syn region psapgenComment matchgroup=psapgenDelimiter
      \ start=+{{\ze\%(-\_s\)\=/\*+ end=+\%(\*/\|\*/\_s-\)\@4<=}}+
      \ contains=psapgenTrim,yamlTodo containedin=ALLBUT,@psapgenItems

" Trim markers: a dash right after {{ that white space follows, and a dash
" right before }} that white space precedes (a line's start counts: the line
" break before it is white space). Any other dash belongs to the action, as
" in {{-3}}.
syn match psapgenTrim contained /\%({{\)\@2<=-\ze\_s/
syn match psapgenTrim contained /\%(^\|\s\@1<=\)-\ze}}/

syn keyword psapgenKeyword contained if else end range break continue with
syn keyword psapgenKeyword contained define template block
syn keyword psapgenBoolean contained true false
syn keyword psapgenNil     contained nil
syn keyword psapgenBuiltin contained and call html index slice js len not or
syn keyword psapgenBuiltin contained print printf println urlquery eq ge gt le lt ne

" Quoted texts end on their line; raw texts in back quotes may span lines.
" The escapes: \a \b \f \n \r \t \v \\, the quote itself, \x and two hex
" digits, \ and three octal digits (up to \377), \u and four, \U and eight
" hex digits. Any other escape fails the load.
syn region psapgenString contained oneline start=/"/ skip=/\\\\\|\\"/ end=/"/
      \ contains=psapgenEscape,psapgenBadEscape
syn region psapgenRawString contained start=/`/ end=/`/
syn match psapgenBadEscape contained /\\./
syn match psapgenEscape contained /\\\%([abfnrtv\\"]\|x\x\{2}\|[0-3]\o\{2}\|u\x\{4}\|U\x\{8}\)/
syn match psapgenChar contained
      \ /'\%([^'\\]\|\\\%([abfnrtv\\']\|x\x\{2}\|[0-3]\o\{2}\|u\x\{4}\|U\x\{8}\)\)'/

" Numbers: an optional sign; decimal, 0x hexadecimal, 0o or 0 octal and 0b
" binary integers, with underscores; decimal floats with a fraction or an
" exponent, hexadecimal ones with a p exponent. A number glued to a name or a
" dot is not one (it fails the load).
let s:edge_before = '\%(\w\|[^\x01-\x7f]\|[.$]\)\@1<!'
let s:edge_after = '\%(\w\|[^\x01-\x7f]\|\.\)\@!'
let s:sign = '[+-]\='
execute 'syn match psapgenNumber contained /' . s:edge_before . s:sign .
      \ '\%(0[xX][0-9a-fA-F_]\+\|0[oO][0-7_]\+\|0[bB][01_]\+\|\d[0-9_]*\)' . s:edge_after . '/'
execute 'syn match psapgenFloat contained /' . s:edge_before . s:sign .
      \ '\%(\%(\d[0-9_]*\.[0-9_]*\|\.\d[0-9_]*\)\%([eE][+-]\=\d[0-9_]*\)\=' .
      \ '\|\d[0-9_]*[eE][+-]\=\d[0-9_]*' .
      \ '\|0[xX][0-9a-fA-F_]*\.\=[0-9a-fA-F_]*[pP][+-]\=\d[0-9_]*\)' . s:edge_after . '/'
unlet s:edge_before s:edge_after s:sign

" Names are made of letters, digits, underscores and non-ASCII characters.
" $ alone is the data of the rendering; $name a variable; .Name a field or
" method, also in a chain ($n.Ip6, (...).Hostname); . alone the current value.
syn match psapgenVariable contained /\$\%(\w\|[^\x01-\x7f]\)*/
syn match psapgenField contained /\.\%(\d\)\@!\%(\w\|[^\x01-\x7f]\)\+/
syn match psapgenDot contained /\.\%(\w\|[^\x01-\x7f]\)\@!/
syn match psapgenOperator contained /:=\|=\||/
syn match psapgenParens contained /[(),]/

syn sync fromstart

hi def link psapgenDelimiter        Delimiter
hi def link psapgenTrim             Special
hi def link psapgenComment          Comment
hi def link psapgenKeyword          Keyword
hi def link psapgenBoolean          Boolean
hi def link psapgenNil              Constant
hi def link psapgenBuiltin          Function
hi def link psapgenString           String
hi def link psapgenRawString        String
hi def link psapgenEscape           SpecialChar
hi def link psapgenBadEscape        Error
hi def link psapgenChar             Character
hi def link psapgenNumber           Number
hi def link psapgenFloat            Float
hi def link psapgenVariable         Identifier
hi def link psapgenField            Identifier
hi def link psapgenDot              Identifier
hi def link psapgenOperator         Operator
hi def link psapgenParens           Delimiter

let b:current_syntax = 'psapgen'

let &cpo = s:cpo_save
unlet s:cpo_save
