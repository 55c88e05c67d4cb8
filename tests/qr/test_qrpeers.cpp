// placeholder until peers are written
