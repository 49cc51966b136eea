" Help sources of the ovrin reader, compiled by ovrin-db.
autocmd BufRead,BufNewFile *.ovh setfiletype ovrin
