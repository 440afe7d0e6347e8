#pragma once

// Common base of the analyst, the records and the writer. Assign copies the
// values of another object; a source of a class it does not know is ignored.
class TPersistent {
  public:
    TPersistent() = default;
    TPersistent(const TPersistent&) = delete;
    TPersistent& operator=(const TPersistent&) = delete;
    virtual ~TPersistent() = default;
    virtual void Assign(const TPersistent& source) { (void)source; }
};
