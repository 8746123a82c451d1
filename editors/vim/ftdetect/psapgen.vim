" psapgen templates are the files named *.tmpl. Their file type is set
" outright rather than with :setfiletype, since the editor's own detection
" already gives *.tmpl another type and this file runs after it.
autocmd BufNewFile,BufRead *.tmpl set filetype=psapgen
