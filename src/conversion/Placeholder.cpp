// Conversion commands live here.
