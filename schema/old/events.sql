-- The event notices of message.db: one table per kind of event.
create table auditing_event(
  id INTEGER PRIMARY KEY, mid INTEGER, auditingid TEXT, act TEXT, result TEXT, orig_request TEXT,
  status INTEGER, u_from TEXT, u_tos TEXT, dept_tos TEXT, title_tos TEXT, u_single_tos TEXT,
  rtime TEXT, mtime TEXT, strurl TEXT, msg TEXT
);
create table client_event(
  id INTEGER PRIMARY KEY, mid INTEGER, gid TEXT, gtype TEXT, clientid TEXT, name TEXT, act TEXT,
  status INTEGER, u_from TEXT, u_tos TEXT, dept_tos TEXT, title_tos TEXT, u_single_tos TEXT,
  rtime TEXT, mtime TEXT, strurl TEXT, msg TEXT
);
create table filecab_event(
  id INTEGER PRIMARY KEY, mid INTEGER, cabid TEXT, act INTEGER, cabname TEXT, folder TEXT,
  file TEXT, status INTEGER, u_from TEXT, u_tos TEXT, dept_tos TEXT, title_tos TEXT,
  u_single_tos TEXT, rtime TEXT, mtime TEXT, strurl TEXT, msg TEXT
);
create table job_event(
  id INTEGER PRIMARY KEY, mid INTEGER, gid TEXT, gtype TEXT, jobtype INTEGER, jobid TEXT,
  name TEXT, act INTEGER, subject TEXT, u_creator TEXT, u_manager TEXT, status INTEGER,
  u_from TEXT, u_tos TEXT, dept_tos TEXT, title_tos TEXT, u_single_tos TEXT, rtime TEXT,
  mtime TEXT, strurl TEXT, msg TEXT
);
create table mainline_event(
  id INTEGER PRIMARY KEY, mid INTEGER, gid TEXT, gtype TEXT, mainlineid TEXT, name TEXT,
  act TEXT, subject TEXT, u_creator TEXT, buildtime TEXT, status INTEGER, u_from TEXT,
  u_tos TEXT, dept_tos TEXT, title_tos TEXT, u_single_tos TEXT, rtime TEXT, mtime TEXT,
  strurl TEXT, msg TEXT
);
create table memo_event(
  id INTEGER PRIMARY KEY, mid INTEGER, gid TEXT, gtype TEXT, memoid TEXT, u_creator TEXT,
  buildtime TEXT, act TEXT, type TEXT, status INTEGER, u_from TEXT, u_tos TEXT, dept_tos TEXT,
  title_tos TEXT, u_single_tos TEXT, rtime TEXT, mtime TEXT, strurl TEXT, comment TEXT, msg TEXT
);
create table myplan_event(
  id INTEGER PRIMARY KEY, mid INTEGER, gid TEXT, gtype TEXT, planid TEXT, act INTEGER,
  title TEXT, plantime TEXT, status INTEGER, u_from TEXT, u_tos TEXT, dept_tos TEXT,
  title_tos TEXT, u_single_tos TEXT, rtime TEXT, mtime TEXT, strurl TEXT, msg TEXT
);
create table portal_event(
  id INTEGER PRIMARY KEY, mid INTEGER, gid TEXT, gtype TEXT, eid TEXT, type INTEGER, name TEXT,
  title TEXT, status INTEGER, u_from TEXT, u_tos TEXT, dept_tos TEXT, title_tos TEXT,
  u_single_tos TEXT, rtime TEXT, mtime TEXT, strurl TEXT, msg TEXT
);
create table task_event(
  id INTEGER PRIMARY KEY, mid INTEGER, gid TEXT, gtype TEXT, eid TEXT, name TEXT, num TEXT,
  title TEXT, subject TEXT, status INTEGER, u_from TEXT, u_tos TEXT, dept_tos TEXT,
  title_tos TEXT, u_single_tos TEXT, rtime TEXT, mtime TEXT, strurl TEXT, msg TEXT
);
create table telex_event(
  id INTEGER PRIMARY KEY, mid INTEGER, smsid TEXT, mobile_from TEXT, status INTEGER,
  u_from TEXT, u_tos TEXT, dept_tos TEXT, title_tos TEXT, u_single_tos TEXT, rtime TEXT,
  mtime TEXT, strurl TEXT, msg TEXT
);
create table weibo_event(
  id INTEGER PRIMARY KEY, mid INTEGER, gid TEXT, gtype TEXT, weiboid TEXT, name TEXT,
  u_creator TEXT, buildtime TEXT, act TEXT, status INTEGER, u_from TEXT, u_tos TEXT,
  dept_tos TEXT, title_tos TEXT, u_single_tos TEXT, rtime TEXT, mtime TEXT, strurl TEXT,
  msg TEXT
);
create table worklog_event(
  id INTEGER PRIMARY KEY, mid INTEGER, gid TEXT, gtype TEXT, logid TEXT, act INTEGER,
  logtime TEXT, status INTEGER, u_from TEXT, u_tos TEXT, dept_tos TEXT, title_tos TEXT,
  u_single_tos TEXT, rtime TEXT, mtime TEXT, strval TEXT, msg TEXT
);
create table zf_doc_event(
  id INTEGER PRIMARY KEY, mid INTEGER, status INTEGER, u_from TEXT, u_tos TEXT, dept_tos TEXT,
  title_tos TEXT, u_single_tos TEXT, rtime TEXT, mtime TEXT, strurl TEXT, msg TEXT
);
