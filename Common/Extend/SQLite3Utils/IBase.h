// Root of every reference-counted object of the database layer.
#pragma once

class IBase {
 public:
  // Adds one reference; returns the new count.
  virtual int addRef() = 0;
  // Gives up one reference; the last one deletes the object and returns 0.
  virtual int release() = 0;

 protected:
  virtual ~IBase() = default;
};
