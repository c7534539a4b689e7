// replaced by the catalogue sources
