// Settings live here.
