-- File transfers in the old history: one row per transferred file, one per
-- transfer task, and the files attached to document events.
create table ft_file(
  id INTEGER PRIMARY KEY,
  task_id TEXT,
  filename TEXT,
  filepathname TEXT,
  temp_filename TEXT,
  filesize INTEGER DEFAULT 0,
  trans_size INTEGER DEFAULT 0,
  lastmod TEXT,
  hash TEXT
);
create table ft_rec(
  id INTEGER PRIMARY KEY,
  task_id TEXT,
  sid TEXT,
  task_type INTEGER DEFAULT 0,
  type INTEGER DEFAULT 0,
  pack INTEGER DEFAULT 0,
  u_from TEXT,
  u_tos TEXT,
  dept_tos TEXT,
  title_tos TEXT,
  u_single_tos TEXT,
  dept_buddy TEXT,
  title_buddy TEXT,
  u_single_buddy TEXT,
  fs_node TEXT,
  fs_dir TEXT,
  fs_filename TEXT,
  from_type INTEGER DEFAULT 0,
  room_id TEXT,
  trans_size INTEGER DEFAULT 0,
  file_replace INTEGER DEFAULT 0,
  status INTEGER DEFAULT 0,
  stamp TEXT,
  mtime TEXT,
  lastmod TEXT,
  filepathname TEXT,
  direct_dir TEXT,
  filename TEXT,
  filesize INTEGER DEFAULT 0,
  fnote TEXT,
  failed_msg TEXT,
  img_abbr_type TEXT,
  img_abbr_len INTEGER DEFAULT 0,
  img_abbr_data BLOB,
  hash TEXT,
  temp_filename TEXT
);
create table zf_doc_file(
  id INTEGER PRIMARY KEY,
  zf_id INTEGER DEFAULT 0,
  ft_taskid TEXT,
  filename TEXT,
  filesize INTEGER DEFAULT 0,
  path TEXT
);
