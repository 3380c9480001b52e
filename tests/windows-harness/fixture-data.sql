PRAGMA encoding = 'UTF-16le';
CREATE TABLE items(id INTEGER PRIMARY KEY, label TEXT NOT NULL, amount REAL, payload BLOB, note TEXT);
CREATE INDEX items_label ON items(label);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)
INSERT INTO items(id, label, amount, payload, note)
  SELECT i, 'запись ' || i || ' 記録', i * 0.25, CAST(printf('%048d', i) AS BLOB),
         CASE WHEN i % 7 = 0 THEN NULL
              ELSE substr(replace(hex(zeroblob(i)), '00', 'ab'), 1, i * 3) END
  FROM n;
