PRAGMA encoding;
PRAGMA page_size;
PRAGMA integrity_check;
SELECT count(*) FROM items;
SELECT count(*) FROM items WHERE label = 'запись ' || id || ' 記録' AND amount = id * 0.25 AND payload = CAST(printf('%048d', id) AS BLOB) AND note IS (CASE WHEN id % 7 = 0 THEN NULL ELSE substr(replace(hex(zeroblob(id)), '00', 'ab'), 1, id * 3) END);
SELECT count(*) FROM items WHERE note IS NULL;
SELECT sum(length(note)) FROM items;
SELECT label FROM items INDEXED BY items_label WHERE label = 'запись 123 記録';
SELECT id FROM items ORDER BY label DESC LIMIT 1;
