" Vim syntax file
" Language: help sources of the ovrin reader (.ovh), compiled by ovrin-db; the format is
"           described in ovrin-source(5).
if exists("b:current_syntax")
  finish
endif

" A line's first characters decide what it is: a comment, a directive, or text.
syn match ovrinComment "^#.*$"
syn match ovrinUnknownDirective "^@\S*"
syn match ovrinDirective "^@\%(section\|empty\)\>" nextgroup=ovrinName,ovrinNumber skipwhite
syn match ovrinDirective "^@database\>" nextgroup=ovrinTitle skipwhite
syn match ovrinDirective "^@extra\>"
syn match ovrinDirective "^@\%(centre\|center\|text\)\>"

" "@section NAME [#N] [: TITLE]", "@empty [NAME] [#N]".
syn match ovrinName "[^ #:\[\]()]\+" contained nextgroup=ovrinNumber,ovrinTitleStart skipwhite
syn match ovrinNumber "#\d\+" contained nextgroup=ovrinTitleStart skipwhite
syn match ovrinTitleStart ":" contained nextgroup=ovrinTitle
syn match ovrinTitle ".*" contained

" In text: [text](target), with [[ and ]] for the brackets themselves; a ] alone is an error.
syn match ovrinStrayBracket "\]"
syn region ovrinReference matchgroup=ovrinReferenceBracket start="\[" end="\]\ze(" oneline
      \ contains=ovrinDoubled nextgroup=ovrinTarget
syn match ovrinDoubled "\[\[\|\]\]"
syn region ovrinTarget matchgroup=ovrinReferenceBracket start="(" end=")" contained oneline
      \ contains=ovrinTargetNumber,ovrinStatedLength
syn match ovrinTargetNumber "#!\?-\?\d\+" contained
syn match ovrinStatedLength "\s=-\?\d\+" contained

hi def link ovrinComment Comment
hi def link ovrinUnknownDirective Error
hi def link ovrinDirective Statement
hi def link ovrinName Identifier
hi def link ovrinNumber Number
hi def link ovrinTitleStart Delimiter
hi def link ovrinTitle Title
hi def link ovrinStrayBracket Error
hi def link ovrinReference Underlined
hi def link ovrinReferenceBracket Delimiter
hi def link ovrinDoubled SpecialChar
hi def link ovrinTarget Identifier
hi def link ovrinTargetNumber Number
hi def link ovrinStatedLength Number

let b:current_syntax = "ovrin"
