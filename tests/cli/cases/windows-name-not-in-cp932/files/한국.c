int korean(void)
{
}
