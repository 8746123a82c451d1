" Checks the Vim syntax and file-type detection of templates, in Vim or
" Neovim: opens the sample templates beside this file and compares the
" syntax group at chosen places with the expected one. run-syntax-test starts
" the editor with the checked runtime folder in front of the editor's own;
" the report goes to the file named by $PSAPGEN_SYNTAX_REPORT, and the editor
" exits with status 1 on a failure.

let s:here = expand('<sfile>:p:h')
let s:failures = []

function s:Fail(text) abort
  call add(s:failures, a:text)
endfunction

" The place where `before` . `at` starts in the current buffer, moved past
" `before`, as [line, column]; the text must be there exactly once.
function s:Place(before, at) abort
  let text = join(getline(1, '$'), "\n")
  let needle = a:before . a:at
  let offset = stridx(text, needle)
  if offset < 0 || stridx(text, needle, offset + 1) >= 0
    return []
  endif
  let offset += strlen(a:before)
  let head = split(strpart(text, 0, offset), "\n", 1)
  return [len(head), strlen(head[-1]) + 1]
endfunction

" Each case: the text before the place, the text at it, the expected group.
function s:Check(file, cases) abort
  execute 'edit ' . fnameescape(s:here . '/' . a:file)
  if &filetype !=# 'psapgen' || get(b:, 'current_syntax', '') !=# 'psapgen'
    call s:Fail(a:file . ': file type "' . &filetype . '", syntax "' .
          \ get(b:, 'current_syntax', '') . '"; expected psapgen for both')
    return
  endif
  for [before, at, expected] in a:cases
    let place = s:Place(before, at)
    if empty(place)
      call s:Fail(a:file . ': "' . before . at . '" is not in the file exactly once')
      continue
    endif
    let group = synIDattr(synID(place[0], place[1], 1), 'name')
    if group !=# expected
      call s:Fail(printf('%s:%d:%d: "%s" is in group "%s", expected "%s"',
            \ a:file, place[0], place[1], at, group, expected))
    endif
  endfor
endfunction

call s:Check('sample.tmpl', [
      \ ['', '{{- /*', 'psapgenDelimiter'],
      \ ['{{', '- /* Each', 'psapgenTrim'],
      \ ['{{- ', '/* Each', 'psapgenComment'],
      \ ["\n", '       highlighting', 'psapgenComment'],
      \ ['checked by syntax_test.vim. ', 'TODO', 'yamlTodo'],
      \ ['TODO */ ', '-}}', 'psapgenTrim'],
      \ ['TODO */ -', '}}', 'psapgenDelimiter'],
      \ ['{{', 'define "peer"', 'psapgenKeyword'],
      \ ['{{define ', '"peer"', 'psapgenString'],
      \ ["\n{{-", ' end -}}', 'psapgenAction'],
      \ ["\n{{- ", 'end -}}', 'psapgenKeyword'],
      \ ["\n{{- end ", '-}}', 'psapgenTrim'],
      \ ['', '# {{.SbcCurrent', 'yamlComment'],
      \ ['# ', '{{.SbcCurrent', 'psapgenDelimiter'],
      \ ['# {{', '.SbcCurrent.Hostname}} --', 'psapgenField'],
      \ ['# {{.SbcCurrent.', 'Hostname}} --', 'psapgenField'],
      \ ['# {{.SbcCurrent.Hostname}}', ' -- generated', 'yamlComment'],
      \ ["\n", 'node:', 'yamlBlockMappingKey'],
      \ ['  ', 'hostname: sbc-', 'yamlBlockMappingKey'],
      \ ['hostname: ', 'sbc-', 'yamlPlainScalar'],
      \ ['Hostname }}', '-tail', 'yamlPlainScalar'],
      \ ['listen: ', '"[', 'yamlFlowStringDelimiter'],
      \ ['listen: "', '[{{.}}', 'yamlFlowString'],
      \ ['[{{', '.}}', 'psapgenDot'],
      \ ['[{{.}}', ']:5061', 'yamlFlowString'],
      \ ['[{{.}}]:5061', '"', 'yamlFlowStringDelimiter'],
      \ ['[{{', '-3}}', 'psapgenNumber'],
      \ ['[{{-', '3}}', 'psapgenNumber'],
      \ ['{{ ', '0x1F', 'psapgenNumber'],
      \ ['{{ ', '1_000', 'psapgenNumber'],
      \ ['{{ ', '0o17', 'psapgenNumber'],
      \ ['{{ ', '017 }}', 'psapgenNumber'],
      \ ['{{ ', '0b1_01', 'psapgenNumber'],
      \ ['{{ ', '1.5e3', 'psapgenFloat'],
      \ ['{{ ', '.25', 'psapgenFloat'],
      \ ['{{ ', '0x1p-2', 'psapgenFloat'],
      \ ['{{ 0x1p-', '2', 'psapgenFloat'],
      \ ['{{ ', '"a\n', 'psapgenString'],
      \ ['{{ "a', '\n', 'psapgenEscape'],
      \ ['{{ "a\n', '\x41', 'psapgenEscape'],
      \ ['{{ ', '`raw', 'psapgenRawString'],
      \ ['`raw ', '}} text`', 'psapgenRawString'],
      \ ['`raw }} text` ', '}}', 'psapgenDelimiter'],
      \ ['{{ ', "'x'", 'psapgenChar'],
      \ ['{{ ', "'\\''", 'psapgenChar'],
      \ ["\n", 'lines` }}', 'psapgenRawString'],
      \ ['{{ ', '$ }}', 'psapgenVariable'],
      \ ['{{ ', '$x :=', 'psapgenVariable'],
      \ ['{{ $x ', ':=', 'psapgenOperator'],
      \ ['{{ $x ', '= .ASN', 'psapgenOperator'],
      \ ['{{ ', '$x.Ip6', 'psapgenVariable'],
      \ ['{{ $x', '.Ip6', 'psapgenField'],
      \ ['{{ ', '(len', 'psapgenParens'],
      \ ['{{ (', 'len .SbcData', 'psapgenBuiltin'],
      \ ['(len .SbcData) ', '| printf', 'psapgenOperator'],
      \ ['{{ ', '$.Inc 1', 'psapgenVariable'],
      \ ['{{ $', '.Inc 1', 'psapgenField'],
      \ ['{{- ', 'if true', 'psapgenKeyword'],
      \ ['{{- if ', 'true', 'psapgenBoolean'],
      \ ['{{', 'else if nil', 'psapgenKeyword'],
      \ ['{{else ', 'if nil', 'psapgenKeyword'],
      \ ['{{else if ', 'nil', 'psapgenNil'],
      \ ['{{else ', 'with false', 'psapgenKeyword'],
      \ ['{{else with ', 'false', 'psapgenBoolean'],
      \ ['{{- ', 'range $i', 'psapgenKeyword'],
      \ ['{{- range ', '$i, $e', 'psapgenVariable'],
      \ ['{{- range $i', ', $e', 'psapgenParens'],
      \ ['{{', 'break}}', 'psapgenKeyword'],
      \ ['{{', 'continue}}', 'psapgenKeyword'],
      \ ['{{- ', 'block "b"', 'psapgenKeyword'],
      \ ['{{', 'template "peer" .', 'psapgenKeyword'],
      \ ['{{template "peer" ', '.}}', 'psapgenDot'],
      \ ['{{and', ' 1 0}}', 'psapgenAction'],
      \ ['trim: {{', '- .Client', 'psapgenTrim'],
      \ ['trim: {{- .Client ', '-}}', 'psapgenTrim'],
      \ ["ShortName\n", '-}}', 'psapgenTrim'],
      \ ['{{ ', '.end }}', 'psapgenField'],
      \ ['{{ .', 'end }}', 'psapgenField'],
      \ ['after: "', '{{/* inside', 'psapgenDelimiter'],
      \ ['{{/* ', 'inside a string', 'psapgenComment'],
      \ ['string */}}', '"', 'yamlFlowStringDelimiter'],
      \ ['{{/* ended by a trim marker */ ', '-}}', 'psapgenTrim'],
      \ ['trim marker */ -}} ', '# still yaml', 'yamlComment'],
      \ ])

" The built-in functions, each where it is called in the sample.
let s:builtins = ['and', 'or', 'not', 'eq', 'ne', 'lt', 'le 1', 'gt', 'ge', 'len "ab"', 'index',
      \ 'slice', 'call', 'print 1', 'printf "%d" 2', 'println', 'html', 'js', 'urlquery']
call s:Check('sample.tmpl', map(copy(s:builtins), {_, name -> ['{{', name, 'psapgenBuiltin']}))

call s:Check('mistakes.tmpl', [
      \ ['{{ "a', '\q', 'psapgenBadEscape'],
      \ ['{{ "a\q', 'b"', 'psapgenString'],
      \ ['its end */ ', '}}', 'psapgenComment'],
      \ ["\n", 'still: the comment', 'psapgenComment'],
      \ ["\n*/", '}}', 'psapgenDelimiter'],
      \ ["\n", 'yaml: again', 'yamlBlockMappingKey'],
      \ ['dash: {{', '-.Client}}', 'psapgenAction'],
      \ ])

" The shipped example, as a user opens it.
call s:Check('../../../examples/sbc.yaml.tmpl', [
      \ ['{{- ', '/* Configuration', 'psapgenComment'],
      \ ['{{', 'define "peer"', 'psapgenKeyword'],
      \ ['# {{', '.SbcCurrent.Hostname}} -- generated', 'psapgenField'],
      \ ['generated by psapgen, do not ', 'edit', 'yamlComment'],
      \ ['{{printf "%03d" (', '$.Inc $i', 'psapgenVariable'],
      \ ['  ', 'listen: "[', 'yamlBlockMappingKey'],
      \ ['listen: "[{{', '.}}', 'psapgenDot'],
      \ ])

" Templates are the files named *.tmpl, also new ones; other files keep
" their own type.
for [s:name, s:type] in [['x.tmpl', 'psapgen'], ['sbc.yaml.tmpl', 'psapgen'], ['x.yaml', 'yaml']]
  execute 'enew | file ' . fnameescape(tempname() . '-' . s:name) . ' | doautocmd BufNewFile'
  if &filetype !=# s:type
    call s:Fail('a new file ' . s:name . ' got file type "' . &filetype . '", expected ' . s:type)
  endif
endfor

if empty(s:failures)
  call writefile(['syntax checks passed'], $PSAPGEN_SYNTAX_REPORT)
  qall!
endif
call writefile(s:failures, $PSAPGEN_SYNTAX_REPORT)
cquit!
